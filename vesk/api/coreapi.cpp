#include "vesk/api/coreapi.h"

#include "vesk/core/corehost.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/substitutemovie.h"
#include "vesk/raster/rendersurface.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"

#include <cstring>
#include <new>

namespace Vesk {

namespace {

uint8_t g_acceptPlainMovies = 0;

constexpr uint32_t kSignatureAndLength = 8;
constexpr uint32_t kProbeMinimumLength = 20;
constexpr int32_t kInjectedKey = 999;
constexpr int32_t kIgnoredKey = 998;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyRight = 39;
constexpr uint32_t kPostLoadBits = CorePlayer::kOptionDirectionKeys | CorePlayer::kOptionPostLoad;
constexpr uint32_t kShutdownCallBits = CorePlayer::kOptionScripting | CorePlayer::kOptionShutdownCall;
constexpr uint32_t kHostObjectFlagBit = 0x100;
const char16_t kShutdownName[] = u"Shutdown";

CorePlayer* Resolve(CoreHandle* handle) {
    return handle != nullptr ? handle->core : nullptr;
}

// The one entry protocol: resolve, dead, busy, raise the depth; leaving runs a
// shutdown that was asked for inside the call.
class CoreEntry {
public:
    explicit CoreEntry(CoreHandle* handle) : m_handle(handle), m_core(Resolve(handle)) {
        if (m_core == nullptr || m_core->dead) {
            m_state = kDead;
            return;
        }
        if (m_core->callDepth > 0) {
            m_state = kBusy;
            return;
        }
        ++m_core->callDepth;
        m_core->callStatus = 0;
        m_state = kEntered;
    }
    ~CoreEntry() {
        if (m_state != kEntered)
            return;
        --m_core->callDepth;
        if (m_core->shutdownPending != 0 && m_core->callDepth == 0)
            CoreApi::Shutdown(m_handle);
    }
    CoreEntry(const CoreEntry&) = delete;
    CoreEntry& operator=(const CoreEntry&) = delete;

    bool Entered() const { return m_state == kEntered; }
    bool Dead() const { return m_state == kDead; }
    CorePlayer* Core() const { return m_core; }

private:
    enum State { kDead, kBusy, kEntered };
    CoreHandle* m_handle;
    CorePlayer* m_core;
    State m_state = kDead;
};

uint32_t Declared(const uint8_t* b) {
    return uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

uint16_t PixelsOf(int32_t from, int32_t to) {
    const int64_t pixels = (int64_t(to) - from) / 20;
    if (pixels <= 0)
        return 0;
    return pixels > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(pixels);
}

bool InputBlocked(const CorePlayer* core) { return core->paused || core->stopped || core->inputBlocked; }

MovieStream* Root(const CorePlayer* core) { return core != nullptr ? core->levelZero : nullptr; }

int32_t ComputeIsPlaying(CorePlayer* core) {
    if (core->dead || !core->loaded || core->timelineStopped)
        return 0;
    switch (core->lastStepStatus) {
    case 4: case 6: case 8: case 10: case 12: case 14:
        return 1;
    default:
        break;
    }
    MovieStream* root = Root(core);
    if (root == nullptr)
        return 0;
    const bool playing = (root->threadFlags & ScriptThread::kPlaying) != 0;
    const bool loops = (root->threadFlags & ScriptThread::kLoops) != 0;
    const bool beforeLast = root->currentFrame < root->frameCount - 1;
    if (playing && (loops || beforeLast))
        return 1;
    // Pending work of the root, queued events, URL requests, timers and loaders.
    if (root->dataEventsRaised > 0 && core->actions.entries.Count() != 0)
        return 1;
    if (core->eventQueue.Count() != 0 || core->urlQueueCount != 0 || core->intervalTimers != 0 ||
        LoaderTable::CountUnfinished(core) != 0)
        return 1;
    if (root->nextLevel == nullptr) {
        if (root->frameCount == 1 && root->currentFrame <= 0)
            return 0;
        if (root->frameCount > 1 && !playing)
            return 0;
        return loops || beforeLast ? 1 : 0;
    }
    for (MovieStream* level = root->nextLevel; level != nullptr; level = level->nextLevel)
        if ((level->threadFlags & ScriptThread::kPlaying) != 0)
            return 1;
    return 0;
}

} // namespace

void CoreApi::SetAcceptPlainMovies(uint8_t flag) { __atomic_store_n(&g_acceptPlainMovies, flag, __ATOMIC_RELAXED); }
uint8_t CoreApi::GetAcceptPlainMovies() { return __atomic_load_n(&g_acceptPlainMovies, __ATOMIC_RELAXED); }

void* CoreApi::AllocForCore(size_t size, CorePlayer* core) {
    SmallObjectHeap* heap = core != nullptr ? core->heap : nullptr;
    BlockPool* pool = core != nullptr ? core->pools.PoolFor(size) : nullptr;
    return PlayerMemory::Allocate(heap, pool, size);
}

CoreHandle* CoreApi::Create(CoreAllocator* memory, CoreHost* host, uint32_t flags) {
    SmallObjectHeap* heap = memory != nullptr ? memory->heap : nullptr;
    void* objectStorage = PlayerMemory::Allocate(heap, nullptr, sizeof(CoreHostObject));
    if (objectStorage == nullptr)
        return nullptr;
    void* coreStorage = PlayerMemory::Allocate(heap, nullptr, sizeof(CorePlayer));
    if (coreStorage == nullptr) {
        PlayerMemory::Free(objectStorage);
        return nullptr;
    }
    auto* object = new (objectStorage) CoreHostObject();
    object->memory = memory;
    object->host = host;
    object->flag = (flags & kHostObjectFlagBit) != 0;
    auto* core = new (coreStorage) CorePlayer(heap, host);
    core->optionFlags = flags & kCreateFlagMask;
    object->handle.core = core;
    return &object->handle;
}

int32_t CoreApi::SetHostTextMode(CoreHandle* handle, uint16_t mode) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    if (entry.Core()->hostTextMode == 0)
        entry.Core()->hostTextMode = mode;
    return 1;
}

int32_t CoreApi::Touch(CoreHandle* handle) {
    CoreEntry entry(handle);
    return entry.Entered() ? 1 : 0;
}

int32_t CoreApi::Shutdown(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr)
        return 0;
    if (core->callDepth > 0) {
        core->shutdownPending = 1;
        return 0;
    }
    ++core->callDepth;
    core->closing = 1;
    if (!core->dead && (core->optionFlags & kShutdownCallBits) == kShutdownCallBits &&
        core->testHooks.callRootFunction != nullptr) {
        const CoreArgument name{kShutdownName, 2, 8};
        if ((core->testHooks.callRootFunction(core, 1, &name, core->testHooks.user) & 0xFFFF) == 1)
            core->Step(false, 1, 1);
    }
    core->dead = true;
    CoreHost* host = core->host;
    CoreHostObject* object = handle->hostObject;
    core->~CorePlayer();
    PlayerMemory::Free(core);
    handle->core = nullptr;
    object->~CoreHostObject();
    PlayerMemory::Free(object);
    if (host != nullptr)
        host->CoreDestroyed();
    return 1;
}

int32_t CoreApi::CheckHeader(const void* data, uint32_t length, MovieHeaderInfo* info, MetadataRequest* metadata) {
    if (data == nullptr)
        return 0;
    MovieHeaderInfo local;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t result = CheckMovieData(bytes, length, info != nullptr ? info : &local);
    if (result != 0 && metadata != nullptr)
        ReadMovieMetadata(bytes, length, metadata, nullptr);
    return result & 0xFFFF;
}

int32_t CoreApi::LoadFromMemory(CoreHandle* handle, const char* url, const void* buffer, uint32_t length, int32_t,
                                int32_t flag, int32_t value) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    CorePlayer* core = entry.Core();
    if (url == nullptr || buffer == nullptr || core->loaded)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t size = length;
    if (SwfVersionByte(bytes, size) != 8) {
        // A movie of another version is shown as the built-in substitute.
        core->ReportError(kErrorWrongVersion);
        bytes = kSubstituteMovie;
        size = static_cast<int64_t>(kSubstituteMovieSize);
    }
    core->baseUrl.Set(url, nullptr, false);
    core->movieUrl.Set(url, nullptr, false);
    core->loadValue = value;
    core->acceptPlainMovies = GetAcceptPlainMovies() != 0;
    SandboxContext* context = core->FindOrCreateContext(url, kSandboxLocalWithFile);
    core->SetCurrentContext(context);
    MovieStream* root = core->GetOrCreateLevel(0, false, false);
    if (root == nullptr)
        return 0;
    const bool parsed = ParseMovieBuffer(core, root, bytes, size, flag != 0);
    if (core->parseState == -2 || core->dead)
        return 0;
    if (parsed) {
        core->stageRect = root->frameRect;
        if (core->display.CountOf(DisplayRoot::kBackground) != 0) {
            const uint32_t rgb = core->display.background;
            core->stageColor = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
        }
        if ((core->optionFlags & kPostLoadBits) == kPostLoadBits)
            core->needsStart = false; // the post-load step belongs to the step proper
    }
    core->loaded = 1;
    return 1;
}

int32_t CoreApi::GetStageSize(CoreHandle* handle, uint16_t* width, uint16_t* height) {
    CorePlayer* core = Resolve(handle);
    uint16_t w = 0;
    uint16_t h = 0;
    if (core != nullptr && !core->dead && core->loaded && core->parseState == 0) {
        w = PixelsOf(core->stageRect.xmin, core->stageRect.xmax);
        h = PixelsOf(core->stageRect.ymin, core->stageRect.ymax);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return core != nullptr ? 1 : 0;
}

int32_t CoreApi::SetViewport(CoreHandle* handle, uint32_t width, uint32_t height, uint32_t depthWord) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    CorePlayer* core = entry.Core();
    if (width == 0 || height == 0)
        return kBadViewport;
    RenderSurface* surface = RenderSurface::Create(core->heap, width, height);
    if (surface == nullptr)
        return 0;
    core->ReleaseRenderSurface();
    core->surface = surface;
    core->display.renderSurface = surface;
    if (!core->paused)
        core->redrawRequested = true;
    if (!core->viewSet)
        core->SetView(SRect{0, static_cast<int32_t>(width), 0, static_cast<int32_t>(height)}, core->viewSetting, false);
    core->depthWord = depthWord;
    return 1;
}

int32_t CoreApi::Advance(CoreHandle* handle, int32_t deltaFlag, int32_t count) {
    CoreEntry entry(handle);
    if (entry.Dead())
        return 1;
    if (!entry.Entered())
        return kBusy;
    CorePlayer* core = entry.Core();
    core->inStep = 1;
    core->Step(deltaFlag == 0, 1, count);
    core->inStep = 0;
    return core->Status();
}

int32_t CoreApi::GetStatus(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead)
        return 1;
    if (core->callDepth > 0)
        return 0;
    return core->Status();
}

int32_t CoreApi::Display(CoreHandle* handle) {
    CoreEntry entry(handle);
    if (entry.Dead())
        return 1;
    if (!entry.Entered())
        return kBusy;
    CorePlayer* core = entry.Core();
    // Nothing is drawn yet: the dirty area is empty and stays so.
    SRect::SetEmpty(&core->dirty);
    core->dirtyValid = false;
    core->redrawRequested = false;
    return core->Status();
}

int32_t CoreApi::PauseMovie(CoreHandle* handle) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    entry.Core()->paused = 1;
    entry.Core()->timelineStopped = 1;
    return 1;
}

int32_t CoreApi::ResumeMovie(CoreHandle* handle) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    CorePlayer* core = entry.Core();
    core->timelineStopped = 0;
    if (core->paused)
        core->paused = 0;
    else if (MovieStream* root = Root(core))
        root->threadFlags |= ScriptThread::kPlaying;
    return 1;
}

int32_t CoreApi::StopMovie(CoreHandle* handle) {
    CoreEntry entry(handle);
    if (!entry.Entered() || entry.Core()->inputBlocked)
        return 0;
    CorePlayer* core = entry.Core();
    core->stopped = 1;
    core->paused = 0;
    core->timelineStopped = 1;
    if (handle->hostObject->purgeOnStop) {
        if (MovieStream* root = Root(core)) {
            root->StopPlaying();
            root->GotoFrame(0, true);
        }
    }
    return 1;
}

int32_t CoreApi::GotoFrameIndex(CoreHandle* handle, uint32_t index) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    MovieStream* root = Root(entry.Core());
    if (root == nullptr || index >= static_cast<uint32_t>(root->frameCount & 0xFFFF))
        return 0;
    root->GotoFrame(static_cast<int32_t>(index), true);
    return 1;
}

int32_t CoreApi::SetLoop(CoreHandle* handle, bool loop) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    if (MovieStream* root = Root(entry.Core())) {
        if (loop)
            root->threadFlags |= ScriptThread::kLoops;
        else
            root->threadFlags &= ~ScriptThread::kLoops;
    }
    return 1;
}

uint32_t CoreApi::GetFrameCount(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    MovieStream* root = core != nullptr && !core->dead && core->parseState == 0 ? Root(core) : nullptr;
    return root != nullptr ? static_cast<uint32_t>(root->frameCount & 0xFFFF) : 0;
}

uint32_t CoreApi::GetCurrentFrame(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    MovieStream* root = core != nullptr && !core->dead && core->parseState == 0 ? Root(core) : nullptr;
    return root != nullptr ? static_cast<uint32_t>(root->currentFrame + 1) & 0xFFFF : 0;
}

int32_t CoreApi::IsPlaying(CoreHandle* handle, bool remember) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr)
        return 0;
    if (remember && core->stepState == 1)
        return core->rememberedPlaying;
    const int32_t playing = ComputeIsPlaying(core);
    if (remember)
        core->rememberedPlaying = playing;
    return playing;
}

int32_t CoreApi::SetRenderOption(CoreHandle* handle, uint32_t value) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead)
        return 0;
    core->renderOption = value;
    return 1;
}

int32_t CoreApi::IsBusy(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    return core != nullptr && core->callDepth > 0 ? 1 : 0;
}

int32_t CoreApi::KeyEvent(CoreHandle* handle, const CoreKeyRecord* record, int32_t kind) {
    CorePlayer* core = Resolve(handle);
    if (record == nullptr || core == nullptr || core->dead || core->callDepth > 0 || InputBlocked(core))
        return 0;
    if (kind != kKeyDown && kind != kKeyUp && kind != kKeyRepeat)
        return 0;
    // A repeat after a repeat of the same key is preceded by a down of it.
    if (kind == kKeyRepeat && core->lastKeyKind == kKeyRepeat && SameKeyRecord(core->lastKey, *record)) {
        KeyEvent(handle, record, kKeyDown);
        core = Resolve(handle);
        if (core == nullptr || core->dead)
            return 0;
    }
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    const int32_t code = record->Code();
    if ((code == kIgnoredKey || code == kInjectedKey) && (core->optionFlags & CorePlayer::kOptionKeyFilter) != 0)
        return 0;
    if ((code == kKeyLeft || code == kKeyRight) &&
        (core->optionFlags & (CorePlayer::kOptionKeyFilter | CorePlayer::kOptionDirectionKeys)) == 0)
        return 0;
    if ((core->optionFlags & CorePlayer::kOptionScripting) != 0) {
        const bool sameHeld = (core->lastKeyKind == kKeyDown || core->lastKeyKind == kKeyRepeat) &&
                              SameKeyRecord(core->lastKey, *record);
        if (kind == kKeyUp || sameHeld)
            core->heldDuration = VeskSystem::ElapsedMilliseconds31(core->keyDownStart, VeskSystem::GetMilliseconds31());
        else
            core->keyDownStart = VeskSystem::GetMilliseconds31();
    }
    core->StoreKeyEvent(*record, kind);
    // Key 999 goes to the core's injection at once, every other key through its queue.
    const CorePlayer::InputEvent event{kind, 0, 0, code, code == kInjectedKey ? 1 : 0};
    return core->injected.Append(event) ? 1 : 0;
}

int32_t CoreApi::KeyEventCombined(CoreHandle* handle, const CoreKeyRecord* record) {
    const int32_t down = KeyEvent(handle, record, kKeyDown);
    if (down != 1)
        return down;
    const int32_t repeat = KeyEvent(handle, record, kKeyRepeat);
    if (repeat != 1)
        return repeat;
    if (Resolve(handle) == nullptr)
        return 0;
    return KeyEvent(handle, record, kKeyUp);
}

int32_t CoreApi::MouseEvent(CoreHandle* handle, int32_t x, int32_t y, uint32_t kind, int32_t extra) {
    if (kind != kMouseMove && kind != kMousePress && kind != kMouseRelease && kind != kMouseFourth)
        return 0;
    CoreEntry entry(handle);
    if (!entry.Entered() || InputBlocked(entry.Core()))
        return 0;
    CorePlayer* core = entry.Core();
    const int64_t w = int64_t(core->view.xmax) - core->view.xmin;
    const int64_t h = int64_t(core->view.ymax) - core->view.ymin;
    int32_t px;
    int32_t py;
    // Positions are compared whole: a value past 16 bits is outside, not wrapped.
    if (x >= 0 && x < w && y >= 0 && y < h) {
        px = x + core->view.xmin;
        py = y + core->view.ymin;
        core->lastMouseX = px;
        core->lastMouseY = py;
        core->mouseInside = true;
    } else if (kind == kMousePress || (kind == kMouseRelease && core->mouseInside)) {
        px = kOutside;
        py = kOutside;
        core->mouseInside = false;
    } else {
        return 0;
    }
    const CorePlayer::InputEvent event{static_cast<int32_t>(kind), px, py, 0, extra};
    return core->injected.Append(event) ? 1 : 0;
}

int32_t CoreApi::Invoke(CoreHandle* handle, int32_t argc, const CoreArgument* argv) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    CorePlayer* core = entry.Core();
    if (InputBlocked(core) || (core->optionFlags & CorePlayer::kOptionScripting) == 0 || argc < 1 || argv == nullptr)
        return 0;
    if (core->testHooks.callRootFunction == nullptr)
        return 0;
    return core->testHooks.callRootFunction(core, argc, argv, core->testHooks.user) & 0xFFFF;
}

int32_t CoreApi::GetBackgroundColor(CoreHandle* handle, uint8_t rgba[4]) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead)
        return 0;
    ++core->callDepth;
    const uint32_t c = core->stageColor;
    rgba[0] = static_cast<uint8_t>(c);
    rgba[1] = static_cast<uint8_t>(c >> 8);
    rgba[2] = static_cast<uint8_t>(c >> 16);
    rgba[3] = static_cast<uint8_t>(c >> 24);
    --core->callDepth;
    return 1;
}

int32_t CoreApi::SetByteOption(CoreHandle* handle, uint8_t value) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    entry.Core()->byteOption = value;
    return 1;
}

int32_t CoreApi::SetCharacterSetName(CoreHandle* handle, const char* name) {
    CoreEntry entry(handle);
    if (!entry.Entered() || name == nullptr)
        return 0;
    CorePlayer* core = entry.Core();
    const size_t n = std::strlen(name);
    auto* copy = static_cast<char*>(PlayerMemory::Allocate(core->heap, nullptr, n + 1));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, name, n + 1);
    if (core->characterSetName != nullptr)
        PlayerMemory::Free(core->characterSetName);
    core->characterSetName = copy;
    return 1;
}

int32_t CoreApi::SetQuality(CoreHandle* handle, int32_t flags) {
    CoreEntry entry(handle);
    if (!entry.Entered())
        return 0;
    // Bits 0-1 pick low, medium or high; bit 2 asks for the best form of high.
    CorePlayer* core = entry.Core();
    const int32_t level = flags & 3;
    core->quality = level > CorePlayer::kQualityHigh ? CorePlayer::kQualityHigh : level;
    core->bestQuality = (flags & 4) != 0 && core->quality == CorePlayer::kQualityHigh;
    core->redrawRequested = true;
    return 1;
}

int32_t CoreApi::DispatchPendingActions(CoreHandle* handle, int32_t mode) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead || core->callDepth > 0)
        return 0;
    if (mode != 0 && mode != 1)
        return 0;
    // No pending record kind exists yet: the walk finishes at once.
    return 1;
}

CoreRequest* CoreApi::FindRequest(CoreHandle* handle, uint16_t requestId) {
    CorePlayer* core = Resolve(handle);
    return core != nullptr ? FindRequestById(&core->requests, requestId) : nullptr;
}

int32_t CoreApi::DeliverRequest(CoreHandle* handle, uint16_t requestId, const void* data, uint32_t length) {
    // Not depth-guarded: the loader may answer at once, from inside the core call
    // that made the request.
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead)
        return 0;
    CoreRequest* request = FindRequestById(&core->requests, requestId);
    // An id the core does not know is nothing to do.
    if (request == nullptr || request->state != CoreRequest::kOpen)
        return 0;
    if (!request->hasStream) {
        request->state = CoreRequest::kFailed;
        return 3;
    }
    request->data = data;
    request->size = length;
    request->loadFlags |= CoreRequest::kLoadFlagsDelivered;
    request->finalValue = CoreRequest::kStateDelivered;
    request->state = CoreRequest::kComplete;
    return request->secondPhase ? 2 : 1;
}

int32_t CoreApi::CompleteRequest(CoreHandle* handle, uint16_t requestId, int32_t status, int32_t value) {
    CorePlayer* core = Resolve(handle);
    if (core == nullptr || core->dead)
        return 0;
    CoreRequest* request = FindRequestById(&core->requests, requestId);
    if (request == nullptr)
        return 0;
    request->finalValue = value;
    request->state = status == 1 ? CoreRequest::kComplete : CoreRequest::kFailed;
    return 1;
}

bool CoreApi::BuildImageMovie(const char* url, uint32_t width, uint32_t height, uint8_t** data, uint32_t* size) {
    return ImageMovieBuilder(url, width, height, data, size);
}

int32_t CoreApi::ParseHeaderInfo(const uint8_t* bytes, int64_t length, MovieHeaderInfo* info) {
    return ParseHeaderFields(bytes, length, info) ? 1 : 0;
}

int32_t CoreApi::CheckSignature(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info) {
    if (buffer == nullptr || length <= 7)
        return 0;
    const bool own = std::memcmp(buffer, "NQD", 3) == 0;
    const bool plain = std::memcmp(buffer, "FWS", 3) == 0;
    const bool compressed = std::memcmp(buffer, "CWS", 3) == 0;
    if (!own && !((plain || compressed) && buffer[3] >= 1 && buffer[3] <= 9))
        return 0;
    info->version = buffer[3];
    if (Declared(buffer) <= kProbeMinimumLength)
        return 0;
    if (compressed)
        return 2;
    return ParseHeaderInfo(buffer + kSignatureAndLength, length - kSignatureAndLength, info);
}

int32_t CoreApi::ParseCompressedHeaderInfo(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info) {
    return ParseCompressedHeader(buffer, length, info);
}

uint16_t CoreApi::GetHostTextModeOr1(CoreHandle* handle) {
    CorePlayer* core = Resolve(handle);
    return core == nullptr || core->hostTextMode == 0 ? 1 : core->hostTextMode;
}

int32_t CoreApi::IsRootPlaying(CoreHandle* handle) {
    MovieStream* root = Root(Resolve(handle));
    return root != nullptr && (root->threadFlags & ScriptThread::kPlaying) != 0 ? 1 : 0;
}

} // namespace Vesk
