#include "vesk/core/coreplayer.h"

#include "vesk/core/corehost.h"
#include "vesk/core/sandboxcontext.h"
#include "vesk/movie/moviestream.h"
#include "vesk/raster/rendersurface.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"

#include <cstring>
#include <new>

namespace Vesk {

namespace {

bool EqualNoCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        if (x != *b)
            return false;
    }
    return *a == 0 && *b == 0;
}

void FreeKeyText(CoreKeyRecord* record) {
    if (record->text != nullptr)
        PlayerMemory::Free(const_cast<char16_t*>(record->text));
    record->text = nullptr;
    record->length = 0;
}

} // namespace

bool SameKeyRecord(const CoreKeyRecord& a, const CoreKeyRecord& b) {
    if (a.text == nullptr || b.text == nullptr)
        return (a.codeWord & 0xFFFF) == (b.codeWord & 0xFFFF);
    return a.length == b.length && std::memcmp(a.text, b.text, a.length * sizeof(char16_t)) == 0;
}

CorePlayer::CorePlayer() : CorePlayer(nullptr, nullptr) {}

CorePlayer::CorePlayer(SmallObjectHeap* memory, CoreHost* owner) : heap(memory), host(owner) {
    pools = CorePoolSet(memory);
    startTime = VeskSystem::GetMilliseconds31();
    lastCollectTime = startTime;
    InitScript();
}

CorePlayer::~CorePlayer() {
    Reset();
    ReleaseRenderSurface();
    FreeKeyText(&lastKey);
    if (characterSetName != nullptr)
        PlayerMemory::Free(characterSetName);
    characterSetName = nullptr;
    SetCurrentContext(nullptr);
    domains.Clear();
    FreeScript();
    eventQueue.Destroy();
    injected.Destroy();
    baseUrl.Clear();
    movieUrl.Clear();
}

void CorePlayer::ReleaseRenderSurface() {
    RenderSurface::Destroy(surface);
    surface = nullptr;
    display.renderSurface = nullptr;
}

void CorePlayer::Reset() {
    // Levels this core made go; a level 0 lent by a caller is only forgotten.
    if (ownsLevels) {
        MovieStream* level = levelZero;
        while (level != nullptr) {
            MovieStream* next = level->nextLevel;
            level->~MovieStream();
            PlayerMemory::Free(level);
            level = next;
        }
        levelZero = nullptr;
        ownsLevels = false;
    }
    actions.entries.Clear();
    display.calls.Clear();
    eventQueue.Clear();
    valueStack.Clear();
    deferredValues.Clear();
    abortScripts = false;
    chainOverflow = false;
    urlQueueCount = 0;
    intervalTimers = 0;
    bindings.Clear();
    requests.Clear(this);
    SetCurrentContext(nullptr);
    domains.Clear();
    movieUrl.Clear();
    parseState = -1;
    needsStart = true;
    displayNeedsSetup = true;
    stageRect = SRect{};
    frameCounter = 0;
    endState = 0;
    drawingPending = false;
    lastStepStatus = 0;
    stepState = 0;
}

MovieStream* CorePlayer::GetOrCreateLevel(int32_t level, bool keep, bool force) {
    if (level < 0 || (level > kMaxLevel && !force))
        return nullptr;
    MovieStream* existing = FindLevel(level);
    if (level == 0 && existing != nullptr && !keep &&
        (existing->dataBuffer != nullptr || (existing->streamFlags & MovieStream::kHeaderParsed) != 0)) {
        Reset();
        replacementKind = 1;
        existing = nullptr;
    }
    if (existing != nullptr) {
        if (!keep) {
            // Cleared for new content: a new timeline takes the old one's place.
            UnloadLevel(level);
            existing = nullptr;
        } else {
            return existing;
        }
    }
    if (levelZero != nullptr && !ownsLevels)
        return nullptr;
    void* storage = PlayerMemory::Allocate(heap, nullptr, sizeof(MovieStream));
    if (storage == nullptr)
        return nullptr;
    auto* movie = new (storage) MovieStream(this);
    movie->level = level;
    movie->streamFlags |= MovieStream::kLevelMovie;
    movie->SetSecurityContext(currentContext);
    if (level == 0) {
        movie->nextLevel = levelZero;
        levelZero = movie;
    } else if (levelZero == nullptr) {
        levelZero = movie;
    } else {
        movie->nextLevel = levelZero->nextLevel;
        levelZero->nextLevel = movie;
    }
    ownsLevels = true;
    return movie;
}

void CorePlayer::UnloadLevel(int32_t level) {
    if (!ownsLevels)
        return;
    MovieStream** link = &levelZero;
    while (*link != nullptr && (*link)->level != level)
        link = &(*link)->nextLevel;
    MovieStream* found = *link;
    if (found == nullptr)
        return;
    *link = found->nextLevel;
    found->~MovieStream();
    PlayerMemory::Free(found);
}

bool CorePlayer::ResolveURL(const char* url, UrlRecord* out) const {
    const UrlRecord* base = baseUrl.text.Length() != 0 && !baseUrl.SameText(".") ? &baseUrl : &movieUrl;
    return out->Set(url, base, true);
}

SandboxContext* CorePlayer::FindOrCreateContext(const char* url, int32_t kind) {
    return domains.ResolveContext(url, kind, DomainList::kReuse);
}

void CorePlayer::SetCurrentContext(SandboxContext* context) {
    if (context == currentContext)
        return;
    if (context != nullptr)
        context->Retain();
    SandboxContext* old = currentContext;
    currentContext = context;
    if (old != nullptr)
        old->Release();
}

bool CorePlayer::SetQualityByName(const char* name) {
    if (name == nullptr)
        return false;
    int32_t value;
    if (EqualNoCase(name, "LOW"))
        value = kQualityLow;
    else if (EqualNoCase(name, "MEDIUM"))
        value = kQualityMedium;
    else if (EqualNoCase(name, "HIGH"))
        value = kQualityHigh;
    else
        return false;
    quality = value;
    bestQuality = false;
    redrawRequested = true;
    return true;
}

const char* CorePlayer::QualityName() const {
    switch (quality) {
    case kQualityLow:
        return "LOW";
    case kQualityMedium:
        return "MEDIUM";
    default:
        return bestQuality ? "BEST" : "HIGH";
    }
}

void CorePlayer::SetView(const SRect& rect, uint32_t settingWord, bool force) {
    if (!force && viewSet && std::memcmp(&rect, &view, sizeof(SRect)) == 0 && settingWord == viewSetting)
        return;
    view = rect;
    viewSetting = settingWord;
    redrawRequested = true;
}

bool CorePlayer::DirtyRectangle(SRect* out) const {
    *out = dirty;
    return dirtyValid;
}

int32_t CorePlayer::Step(bool, int32_t, int32_t) {
    displayNeedsSetup = false;
    needsStart = false;
    if (testHooks.step != nullptr)
        testHooks.step(this, testHooks.user);
    lastStepStatus = 0;
    return 0;
}

int32_t CorePlayer::Status() const {
    if (dead)
        return 1;
    if (frameCounter < 0)
        return 7;
    if (endState != 0)
        return endState;
    if (drawingPending)
        return 2;
    return 0;
}

CoreRequest* CorePlayer::LoadUrl(const char* url, int32_t level) {
    if (url == nullptr || host == nullptr || dead)
        return nullptr;
    UrlRecord resolved;
    if (!ResolveURL(url, &resolved))
        return nullptr;
    CoreRequest* request = requests.Open(this, resolved.Text(), level);
    if (request == nullptr)
        return nullptr;
    const uint16_t id = request->id;
    ++callDepth; // the loader may deliver at once: that is a callback of this call
    host->RequestLoad(id, resolved.Text());
    --callDepth;
    return requests.Find(id);
}

void CorePlayer::StoreKeyEvent(const CoreKeyRecord& record, int32_t kind) {
    CoreKeyRecord copy;
    copy.codeWord = record.codeWord;
    if (record.text != nullptr) {
        auto* text = static_cast<char16_t*>(
            PlayerMemory::Allocate(heap, nullptr, (size_t(record.length) + 1) * sizeof(char16_t)));
        if (text != nullptr) {
            std::memcpy(text, record.text, record.length * sizeof(char16_t));
            text[record.length] = 0;
            copy.text = text;
            copy.length = record.length;
        }
    }
    FreeKeyText(&lastKey);
    lastKey = copy;
    lastKeyKind = kind;
}

} // namespace Vesk
