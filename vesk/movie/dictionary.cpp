// The movie's character dictionary, exported and font names, imports and the
// run-once DoInitAction rule.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

constexpr int32_t kTagDefineFont2 = 48;
constexpr int32_t kTagDefineFont3 = 75;
constexpr int32_t kTagDoInitAction = 59;
constexpr uint8_t kFontStyleMask = 0x43; // bold, italic, ShiftJIS
constexpr uint8_t kFontKeyBase = 0x20;
constexpr size_t kMaxFontName = 255;
constexpr int32_t kAliasTagCode = 71;
constexpr int32_t kMaxAliasSteps = 65536;

char* CopyText(SmallObjectHeap* heap, const char* text, size_t length) {
    char* copy = static_cast<char*>(PlayerMemory::Allocate(heap, nullptr, length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// The font-name key: one style byte, then the name.
char* FontKey(SmallObjectHeap* heap, const char* name, size_t length, uint8_t style) {
    char* key = static_cast<char*>(PlayerMemory::Allocate(heap, nullptr, length + 2));
    if (key != nullptr) {
        key[0] = static_cast<char>(kFontKeyBase + (style & kFontStyleMask));
        std::memcpy(key + 1, name, length);
        key[length + 1] = 0;
    }
    return key;
}

void RemoveEntriesOf(HashTable& table, const CharacterDef* record) {
    for (uint32_t b = 0; b < table.bucketCount; ++b) {
        HashTable::Node* n = table.buckets[b];
        while (n != nullptr) {
            HashTable::Node* next = n->next;
            if (n->value == record)
                table.Remove(n->key);
            n = next;
        }
    }
}

} // namespace

CharacterDef* MovieStream::FindCharacter(int32_t id) const {
    const int16_t wanted = static_cast<int16_t>(id);
    for (CharacterDef* c = dictionary[static_cast<uint16_t>(wanted) & (kDictionaryChains - 1)]; c; c = c->next) {
        if (c->id != wanted)
            continue;
        // An alias only targets a record that existed before it, so chains end;
        // the step bound guards against anything else.
        CharacterDef* target = c;
        for (int32_t steps = 0; target != nullptr && target->type == CharacterDef::kAlias; ++steps)
            target = steps < kMaxAliasSteps ? const_cast<CharacterDef*>(target->AliasTarget()) : nullptr;
        return target;
    }
    return nullptr;
}

CharacterDef* MovieStream::CreateCharacter(int32_t id) {
    const int16_t wanted = static_cast<int16_t>(id);
    CharacterDef*& head = dictionary[static_cast<uint16_t>(wanted) & (kDictionaryChains - 1)];
    for (CharacterDef* c = head; c; c = c->next)
        if (c->id == wanted)
            return nullptr;
    auto* record = static_cast<CharacterDef*>(
        PlayerMemory::Allocate(player != nullptr ? player->heap : nullptr, nullptr, sizeof(CharacterDef)));
    if (record == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(record), 0, sizeof(CharacterDef));
    record->next = head;
    head = record;
    record->owner = this;
    record->id = wanted;
    SRect::SetEmpty(&record->bounds);
    return record;
}

void MovieStream::ForgetRecord(const CharacterDef* record) {
    // No name table may keep pointing at a record that goes.
    RemoveEntriesOf(exportedNames, record);
    RemoveEntriesOf(fontNames, record);
}

void MovieStream::FreeCharacter(CharacterDef* record, bool force) {
    if (record == nullptr || (record->keep != 0 && !force))
        return;
    for (CharacterDef** link = &dictionary[static_cast<uint16_t>(record->id) & (kDictionaryChains - 1)]; *link;
         link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            break;
        }
    ForgetRecord(record);
    // Aliases to it now lead nowhere.
    for (CharacterDef* head : dictionary)
        for (CharacterDef* c = head; c != nullptr; c = c->next)
            if (c->type == CharacterDef::kAlias && c->data == record)
                c->data = nullptr;
    switch (record->type) {
    case CharacterDef::kBitmap: BitmapCore::Release(&record->u.bitmap); break;
    case CharacterDef::kFont: PlayerMemory::Free(record->u.font.fontName); break;
    default: break;
    }
    PlayerMemory::Free(record);
}

void MovieStream::ClearDefinitions() {
    exportedNames.Clear();
    fontNames.Clear();
    importedMovies.Clear();
    for (CharacterDef*& head : dictionary) {
        while (head != nullptr) {
            CharacterDef* record = head;
            head = record->next;
            if (record->type == CharacterDef::kBitmap)
                BitmapCore::Release(&record->u.bitmap);
            else if (record->type == CharacterDef::kFont)
                PlayerMemory::Free(record->u.font.fontName);
            PlayerMemory::Free(record);
        }
    }
    reader.position = firstFrame;
    currentFrame = -1;
    frameLabel = nullptr;
}

void MovieStream::ExportAssets() {
    SwfReader& r = reader;
    const uint32_t count = r.GetWordChecked();
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    for (uint32_t i = 0; i < count && r.position < r.tagEnd; ++i) {
        const int32_t id = r.GetWordChecked();
        if (player != nullptr && player->badMovie)
            break;
        const char* name = r.GetStringChecked();
        if (name == nullptr)
            continue;
        CharacterDef* record = FindCharacter(id);
        if (record == nullptr)
            continue;
        char* key = CopyText(heap, name, std::strlen(name));
        if (key == nullptr)
            continue;
        // A later export of the same name takes it over from the earlier record.
        void* earlier = nullptr;
        if (exportedNames.Find(reinterpret_cast<uintptr_t>(key), &earlier)) {
            if (earlier != nullptr)
                static_cast<CharacterDef*>(earlier)->exportedName = nullptr;
            exportedNames.Remove(reinterpret_cast<uintptr_t>(key));
        }
        if (exportedNames.Set(reinterpret_cast<uintptr_t>(key), record))
            record->exportedName = key;
        else
            PlayerMemory::Free(key);
    }
}

CharacterDef* MovieStream::FindExportVisiting(const char* name, const Visit* visited) const {
    for (const Visit* v = visited; v != nullptr; v = v->previous)
        if (v->movie == this)
            return nullptr; // movies importing from each other end here
    const Visit here{this, visited};
    void* value = nullptr;
    if (exportedNames.Find(reinterpret_cast<uintptr_t>(name), &value))
        return static_cast<CharacterDef*>(value);
    for (uint32_t b = 0; b < importedMovies.bucketCount; ++b)
        for (HashTable::Node* n = importedMovies.buckets[b]; n != nullptr; n = n->next)
            if (CharacterDef* found = static_cast<MovieStream*>(n->value)->FindExportVisiting(name, &here))
                return found;
    if (linkedMovie != nullptr && linkedMovie != this)
        return linkedMovie->FindExportVisiting(name, &here);
    return nullptr;
}

CharacterDef* MovieStream::FindExport(const char* name) const {
    return name != nullptr ? FindExportVisiting(name, nullptr) : nullptr;
}

CharacterDef* MovieStream::FindFont(const char* name, uint8_t style) const {
    if (name == nullptr)
        return nullptr;
    char* key = FontKey(player != nullptr ? player->heap : nullptr, name, std::strlen(name), style);
    if (key == nullptr)
        return nullptr;
    void* value = nullptr;
    fontNames.Find(reinterpret_cast<uintptr_t>(key), &value);
    PlayerMemory::Free(key);
    return static_cast<CharacterDef*>(value);
}

void MovieStream::RegisterFontName(CharacterDef* font, SwfReader* tagReader, const char* overrideName) {
    if (font == nullptr)
        return;
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    char name[kMaxFontName + 1];
    size_t length = tagReader->GetByte();
    // The name stops at the tag end.
    const int32_t end = tagReader->ReadableEnd();
    if (tagReader->position < 0 || tagReader->position >= end)
        length = 0;
    else if (static_cast<int64_t>(length) > end - tagReader->position)
        length = static_cast<size_t>(end - tagReader->position);
    if (length > 0)
        std::memcpy(name, tagReader->data + tagReader->position, length);
    tagReader->position += static_cast<int32_t>(length);
    if (overrideName != nullptr) {
        length = std::strlen(overrideName);
        if (length > kMaxFontName)
            length = kMaxFontName;
        std::memcpy(name, overrideName, length);
        PlayerMemory::Free(font->u.font.fontName);
        font->u.font.fontName = CopyText(heap, name, length);
    }
    const uint8_t style =
        font->tagCode == kTagDefineFont2 || font->tagCode == kTagDefineFont3 ? font->u.font.flags & kFontStyleMask : 0;
    char* key = FontKey(heap, name, length, style);
    if (key == nullptr)
        return;
    if (fontNames.Find(reinterpret_cast<uintptr_t>(key), nullptr) ||
        !fontNames.Set(reinterpret_cast<uintptr_t>(key), font)) {
        PlayerMemory::Free(key);
        return;
    }
    font->exportedName = key;
}

bool MovieStream::ImportsReadyVisiting(const Visit* visited) {
    if (importWait == -1)
        return true;
    for (const Visit* v = visited; v != nullptr; v = v->previous)
        if (v->movie == this)
            return false; // a movie met again is not ready: both keep waiting
    if ((streamFlags & kImportCheckPending) != 0 || player == nullptr)
        return false;
    MovieStream* source = player->FindLevel(importWait);
    if (source == nullptr || (source->streamFlags & kComplete) == 0)
        return false;
    const Visit here{this, visited};
    if (source != this && !source->ImportsReadyVisiting(&here))
        return false;
    BeginImport(source);
    return importWait == -1;
}

bool MovieStream::ImportsReady() { return ImportsReadyVisiting(nullptr); }

void MovieStream::BeginImport(MovieStream* source) {
    // The cross-domain check needs both movies' security contexts; without them
    // nothing is imported.
    ResolveImports(source, false);
}

void MovieStream::QueueInitActionsOf(MovieStream* target) {
    SwfReader scan;
    SwfReader::Init(&scan, target->dataBuffer, target->dataLength, target, target->firstFrame, target->version,
                    target->dataLength, 0);
    for (;;) {
        const int32_t code = scan.ReadTagHeader(target->dataLength);
        if (code == SwfReader::kTagIncomplete || code == SwfReader::kTagEnd)
            return;
        if (code == SwfReader::kTagMalformed) {
            if (target->player != nullptr)
                target->player->SetBadMovie();
            return;
        }
        if (code == kTagDoInitAction && scan.tagEnd - scan.position >= 2 && player != nullptr)
            player->actions.Queue(ActionQueue::kInit, this, this, scan.data + scan.position + 2,
                                  scan.tagEnd - scan.position - 2);
        scan.position = scan.tagEnd;
    }
}

void MovieStream::ResolveImports(MovieStream* source, bool allowed) {
    const int32_t kept = importData;
    importWait = -1;
    importData = 0;
    if (player != nullptr)
        player->actions.ReleaseHeld(this);
    if (!allowed || source == nullptr || kept <= 0 || dataBuffer == nullptr)
        return;
    SwfReader r;
    SwfReader::Init(&r, dataBuffer, dataLength, this, kept, version, dataLength, 0);
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    r.SkipStringChecked(); // URL
    r.GetWordChecked();    // reserved
    const uint32_t count = r.GetWordChecked();
    for (uint32_t i = 0; i < count && r.position < r.length; ++i) {
        const int32_t id = r.GetWordChecked();
        const char* name = r.GetStringChecked();
        if (name == nullptr)
            break;
        const CharacterDef* existing = FindCharacter(id);
        if (existing != nullptr)
            continue;
        CharacterDef* target = source->FindExport(name);
        if (target == nullptr || target->owner == nullptr)
            continue;
        CharacterDef* alias = CreateCharacter(id);
        if (alias == nullptr)
            continue;
        alias->type = CharacterDef::kAlias;
        alias->tagCode = static_cast<uint8_t>(kAliasTagCode);
        alias->data = target;
        MovieStream* targetMovie = target->owner;
        if (!importedMovies.Find(reinterpret_cast<uintptr_t>(targetMovie), nullptr)) {
            if (targetMovie != this)
                QueueInitActionsOf(targetMovie);
            importedMovies.Set(reinterpret_cast<uintptr_t>(targetMovie), targetMovie);
        }
        char* key = CopyText(heap, name, std::strlen(name));
        if (key != nullptr && (exportedNames.Find(reinterpret_cast<uintptr_t>(key), nullptr) ||
                               !exportedNames.Set(reinterpret_cast<uintptr_t>(key), alias)))
            PlayerMemory::Free(key);
    }
}

void MovieStream::PurgeBitmaps() {
    for (CharacterDef* head : dictionary)
        for (CharacterDef* c = head; c != nullptr; c = c->next)
            if (c->type == CharacterDef::kBitmap && c->u.bitmap.lockCount == 0 && c->u.bitmap.storage != nullptr) {
                PlayerMemory::Free(c->u.bitmap.storage);
                c->u.bitmap.storage = nullptr;
            }
}

CharacterDef* ScriptThread::FindExport(const char* name) const {
    CharacterDef* found = root != nullptr ? root->FindExport(name) : nullptr;
    if (found == nullptr && linkedMovie != nullptr)
        found = linkedMovie->FindExport(name);
    return found;
}

CharacterDef* ScriptThread::FindFont(const char* name, uint8_t style) const {
    CharacterDef* found = root != nullptr ? root->FindFont(name, style) : nullptr;
    if (found == nullptr && linkedMovie != nullptr)
        found = linkedMovie->FindFont(name, style);
    return found;
}

void ScriptThread::QueueInitActions() {
    if (root == nullptr)
        return;
    const int32_t id = reader.GetWordChecked();
    CharacterDef* sprite = root->FindCharacter(id);
    if (sprite == nullptr || sprite->type != CharacterDef::kSprite || sprite->u.sprite.initActionsQueued)
        return;
    const int32_t end = reader.tagEnd < reader.length ? reader.tagEnd : reader.length;
    if (root->player == nullptr || reader.position > end)
        return;
    if (root->player->actions.Queue(ActionQueue::kInit, this, root, reader.data + reader.position,
                                    end - reader.position))
        sprite->u.sprite.initActionsQueued = 1;
}

void ScriptThread::SetButtonCxform() {
    if (root == nullptr)
        return;
    const int32_t id = reader.GetWordChecked();
    CharacterDef* button = root->FindCharacter(id);
    if (button != nullptr && button->type == CharacterDef::kButton && button->u.button.cxform == nullptr &&
        reader.position < reader.ReadableEnd())
        button->u.button.cxform = reader.data + reader.position;
}

MovieStream* CorePlayer::FindLoadedLibrary(const char* url) const {
    if (url == nullptr)
        return nullptr;
    for (MovieStream* m = levelZero; m != nullptr; m = m->nextLevel)
        if (m->libraryUrl != nullptr && std::strcmp(m->libraryUrl, url) == 0)
            return m;
    return nullptr;
}

MovieStream* CorePlayer::FindLevel(int32_t wanted) const {
    for (MovieStream* m = levelZero; m != nullptr; m = m->nextLevel)
        if (m->level == wanted)
            return m;
    return nullptr;
}

} // namespace Vesk
