#include "engine/statechart/gameconfig.h"

#include "engine/fastload/bindingholder.h"
#include "engine/fastload/loading.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/file/language.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct GameConfigLayout {
    static constexpr uint32_t kText = offsetof(GameConfig, m_text);
    static constexpr uint32_t kSound = offsetof(GameConfig, m_sound);
    static constexpr uint32_t kDefault = offsetof(GameConfig, m_default);
};

namespace {

using P = PropertyDescriptor;

PropertyDescriptor g_gameConfigProperties[3] = {
    {P::kSaved, ::Crc32::HashStringConst("SupportedTextLanguages"), 0, P::MakeTypeWord(kTypeSmallArray, kTypeS32),
     P::MakeLocation(GameConfigLayout::kText), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("SupportedSoundLanguages"), 0, P::MakeTypeWord(kTypeSmallArray, kTypeS32),
     P::MakeLocation(GameConfigLayout::kSound), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("DefaultLanguage"), 0, P::MakeTypeWord(kTypeS32),
     P::MakeLocation(GameConfigLayout::kDefault), nullptr, nullptr, 0},
};

// Sound languages taken over from the text list when the data names none, in this order.
constexpr int32_t kGameConfigSoundFallbackOrder[] = {Language_English, Language_French,   Language_Italian,
                                                     Language_German,  Language_Spanish,  Language_Japanese,
                                                     Language_Russian};
// A list holds at most this many entries (its 14-bit size).
constexpr int32_t kGameConfigMaxListSize = 16383;

BindingHolder* g_gameConfigHolder = nullptr;

// Reads one counted list; false (stream failed, list untouched) for a bad count.
bool ReadLanguageList(BinaryReadStream* stream, SmallArray<int32_t>* list) {
    int32_t count = 0;
    if (!stream->ReadValue(count))
        return false;
    if (count < 0 || count > kGameConfigMaxListSize || uint64_t(count) > stream->Remaining() / 4) {
        stream->MarkFailed();
        return false;
    }
    SmallArray<int32_t> read;
    if (count > 0 && !read.Reserve(uint32_t(count))) {
        stream->MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t language = 0;
        if (!stream->ReadValue(language))
            return false;
        read.PushBack(language);
    }
    list->Swap(read);
    return true;
}

} // namespace

constinit ClassDescriptor GameConfig::s_classDescriptor = Engine::DescribeClass<GameConfig>(
    "GameConfig", ManagedObject::kClassID, ClassDescriptor::kDataObject, g_gameConfigProperties, 3);

void GameConfig::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

bool GameConfig::Contains(const SmallArray<int32_t>& list, int32_t language) { return list.Contains(language); }

bool GameConfig::IsTextLanguageSupported(int32_t language) const {
    return language != Language_None && Contains(m_text, language);
}

bool GameConfig::IsSoundLanguageSupported(int32_t language) const {
    return language != Language_None && Contains(m_sound, language);
}

void GameConfig::SelectTextLanguage(int32_t requested) {
    int32_t language = Language_English;
    if (requested != Language_None && Contains(m_text, requested))
        language = requested;
    else if (Contains(m_text, m_default))
        language = m_default;
    System::SetTextLanguage(uint32_t(language));
    System::SetSubtitlesLanguage(uint32_t(language));
}

int32_t GameConfig::SelectSoundLanguage(int32_t requested) {
    int32_t language = Language_English;
    if (requested != Language_None && Contains(m_sound, requested))
        language = requested;
    else if (requested == Language_Polish && m_default == Language_Russian && Contains(m_sound, Language_English))
        language = Language_English;
    else if (Contains(m_sound, m_default))
        language = m_default;
    System::SetSoundLanguage(uint32_t(language));
    return language;
}

void GameConfig::Apply(const void* context) {
    if (!context)
        return;
    if (m_sound.IsEmpty())
        for (int32_t language : kGameConfigSoundFallbackOrder)
            if (Contains(m_text, language))
                m_sound.PushBack(language);
    SelectTextLanguage(int32_t(System::GetTextLanguage()));
    SelectSoundLanguage(int32_t(System::GetSoundLanguage()));
}

void GameConfig::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    SmallArray<int32_t> text;
    SmallArray<int32_t> sound;
    int32_t language = 0;
    if (!ReadLanguageList(stream, &text) || !ReadLanguageList(stream, &sound) || !stream->ReadValue(language))
        return;
    m_text.Swap(text);
    m_sound.Swap(sound);
    m_default = language;
    Apply(stream);
}

Object* GameConfig::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<GameConfig*>(destination)
                             : static_cast<GameConfig*>(Engine::CreateInstance<GameConfig>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->m_text = m_text;
    copy->m_sound = m_sound;
    copy->m_default = m_default;
    return copy;
}

void GameConfig::LoadAtBootstrap() {
    if (!g_gameConfigHolder) {
        g_gameConfigHolder = System::Memory::NewObject<BindingHolder>(System::Memory::DefaultHeap);
        if (!g_gameConfigHolder)
            return;
        g_gameConfigHolder->Bind(kObjectID);
    }
    Object* loaded = Engine::LoadAndWait(kObjectID, kClassID);
    if (loaded)
        g_gameConfigHolder->Attach(static_cast<ManagedObject*>(loaded));
}

void GameConfig::ReleaseAtShutdown() {
    if (!g_gameConfigHolder)
        return;
    g_gameConfigHolder->Release();
    System::Memory::DeleteObject(g_gameConfigHolder);
    g_gameConfigHolder = nullptr;
}

GameConfig* GameConfig::Get() {
    ManagedObject* object = g_gameConfigHolder ? g_gameConfigHolder->Get() : nullptr;
    return object && object->GetClassID() == kClassID ? static_cast<GameConfig*>(object) : nullptr;
}
