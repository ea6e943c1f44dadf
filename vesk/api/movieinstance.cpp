#include "vesk/api/movieinstance.h"

#include "vesk/api/dataindex.h"
#include "vesk/api/playerobject.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/system/refcounted.h"
#include "vesk/system/vesksystem.h"
#include "vesk/veskplayer.h"
#include "vesk/veskrenderer.h"

#include <cstring>

namespace Vesk {

namespace {

void* CoreAllocate(void* owner, size_t size) { return VeskSystem::HostAlloc(size, 8, owner); }
void CoreFree(void* block) { VeskSystem::HostFree(block); }

void* MetadataAllocate(void* owner, uint32_t size) { return VeskSystem::HostAlloc(size, 8, owner); }
void MetadataRelease(void*, void* block) { VeskSystem::HostFree(block); }

uint32_t Utf16Length(const char16_t* text) {
    uint32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

uint16_t ProbePixels(int32_t from, int32_t to) {
    const int64_t pixels = (int64_t(to) - from) / 20;
    return pixels <= 0 ? 0 : pixels > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(pixels);
}

} // namespace

MovieInstance::MovieInstance(PlayerObject* owner)
    : player(owner),
      allocator{owner->owner, CoreAllocate, CoreFree, &owner->heap},
      matrixStack(owner->owner),
      colorStack(owner->owner),
      deferredFrees(owner->owner),
      deferredReleases{DynamicArray<RefCounted*>(owner->owner), DynamicArray<RefCounted*>(owner->owner)} {
    Matrix44 identity;
    Matrix44::Identity(&identity);
    matrixStack.Append(identity);
    colorStack.Append(identity);
}

MovieInstance::~MovieInstance() {
    const uint8_t saved = releaseNow;
    {
        ReleaseScope scope(this);
        if (metadata != nullptr)
            VeskSystem::HostFree(metadata);
        metadata = nullptr;
        metadataLength = 0;
        player->requests.Cancel();
        if (core != nullptr)
            CoreApi::Shutdown(core);
        core = nullptr;
        // What the core's teardown gave back is released here, still inside the scope.
        FlushDeferred();
    }
    releaseNow = saved;
    deferredFrees.Destroy();
    deferredReleases[0].Destroy();
    deferredReleases[1].Destroy();
    matrixStack.Destroy();
    colorStack.Destroy();
    if (batchBuffer != nullptr && !batchFromRenderer)
        VeskSystem::HostFree(batchBuffer);
    batchBuffer = nullptr;
    if (kept != nullptr)
        kept->Release();
    kept = nullptr;
}

void MovieInstance::KeepResource(RefCounted* object) {
    if (object != nullptr)
        object->Retain();
    if (kept != nullptr)
        kept->Release();
    kept = object;
}

VeskResult MovieInstance::Create(uint32_t flags) {
    core = CoreApi::Create(&allocator, this, flags);
    if (core == nullptr)
        return kVeskFailed;
    if (sticky == 0) {
        CoreApi::SetHostTextMode(core, 1);
        CoreApi::Touch(core);
    }
    return sticky < 0 ? sticky : kVeskOk;
}

VeskResult MovieInstance::SetViewport(uint32_t width, uint32_t height, uint32_t depthWord) {
    if (width == 0 && height == 0) {
        width = stageWidth;
        height = stageHeight;
    }
    if (width > kMaxViewportSide)
        width = stageWidth;
    if (height > kMaxViewportSide)
        height = stageHeight;
    Depth depth(this);
    const int32_t status = CoreApi::SetViewport(core, width, height, depthWord) & 0xFFFF;
    if (depth.Sticky() < 0)
        return depth.Sticky();
    return status == 1 ? kVeskOk : kVeskFailed;
}

VeskResult MovieInstance::LoadFromMemory(const void* data, uint32_t length, int32_t flag) {
    if (data == nullptr)
        return kVeskBadArgument;
    Depth depth(this);
    MetadataRequest request{nullptr, 0, MetadataAllocate, MetadataRelease, player->owner};
    const int32_t check = CoreApi::CheckHeader(data, length, nullptr, &request);
    if (check == 0 || (check & 0x8000) != 0) {
        if (request.text != nullptr)
            VeskSystem::HostFree(request.text);
        return kVeskBadHeader;
    }
    if (metadata != nullptr)
        VeskSystem::HostFree(metadata);
    metadata = request.text;
    metadataLength = request.length;
    const int32_t status = CoreApi::LoadFromMemory(core, "", data, length, 0, flag != 0 ? 1 : 0, 2) & 0xFFFF;
    if (depth.Sticky() < 0)
        return depth.Sticky();
    if (status != 1)
        return kVeskFailed;
    CoreApi::GetStageSize(core, &stageWidth, &stageHeight);
    return kVeskOk;
}

VeskResult MovieInstance::Advance(uint64_t interval, uint8_t mode, int32_t count) {
    PrecisionGuard precision;
    if (paused != 0)
        return kVeskOk;
    elapsed += interval;
    VeskResult result;
    {
        Depth depth(this);
        const int32_t status = CoreApi::Advance(core, mode, count) & 0xFFFF;
        switch (status) {
        case 0:
            result = depth.Sticky();
            break;
        case 6:
            result = kVeskBusy;
            break;
        case 7:
            result = kVeskEndState1;
            break;
        case 8:
            result = kVeskEndState2;
            break;
        default:
            result = kVeskFailed;
            break;
        }
        if (depth.Sticky() < 0)
            result = depth.Sticky();
    }
    if (result == kVeskFatal)
        player->running = 0;
    return result;
}

VeskResult MovieInstance::Step(uint64_t interval, int32_t mode, int32_t count) {
    player->pending.Tick();
    player->requests.Deliver();
    if (paused != 0)
        return kVeskOk;
    return Advance(interval, mode == 2 ? 1 : 0, mode == 1 && count != 0 ? count : 1);
}

VeskResult MovieInstance::Display() {
    ReleaseScope scope(this);
    Depth depth(this);
    const int32_t status = CoreApi::Display(core) & 0xFFFF;
    if (depth.Sticky() < 0)
        return depth.Sticky();
    switch (status) {
    case 0:
        return depth.Sticky();
    case 7:
        return kVeskEndState1;
    case 8:
        return kVeskEndState2;
    default:
        return kVeskFailed;
    }
}

VeskResult MovieInstance::SetPaused(int32_t state) {
    if (state == 1) {
        CoreApi::PauseMovie(core);
        paused = 1;
        return kVeskOk;
    }
    if (state == 0 && paused == 1) {
        paused = 0;
        CoreApi::ResumeMovie(core);
        return Advance(0, 0, 1);
    }
    return kVeskOk;
}

VeskResult MovieInstance::Stop() {
    CoreApi::PauseMovie(core);
    return kVeskOk;
}

VeskResult MovieInstance::Play() {
    CoreApi::ResumeMovie(core);
    return Advance(0, 0, 1);
}

VeskResult MovieInstance::Rewind() {
    CoreApi::StopMovie(core);
    return kVeskOk;
}

VeskResult MovieInstance::GotoFrameIndex(uint32_t index) {
    return (CoreApi::GotoFrameIndex(core, index) & 0xFFFF) == 1 ? kVeskOk : kVeskFailed;
}

VeskResult MovieInstance::SetLoop(bool loop) {
    CoreApi::SetLoop(core, loop);
    return kVeskOk;
}

VeskResult MovieInstance::MouseEvent(int32_t x, int32_t y, int32_t kind, int32_t extra) {
    if (paused != 0)
        return kVeskPaused;
    int64_t width = player->viewportWidth;
    int64_t height = player->viewportHeight;
    if (width == 0 && height == 0) {
        width = stageWidth;
        height = stageHeight;
    }
    // The whole signed value is compared: 70000 is outside, not 4464.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return kVeskOutsideStage;
    static const uint32_t kinds[] = {CoreApi::kMouseRelease, CoreApi::kMousePress, CoreApi::kMouseMove,
                                     CoreApi::kMouseFourth};
    const uint32_t coreKind = kind >= 0 && kind <= 3 ? kinds[kind] : static_cast<uint32_t>(kind) & ~0xFFu;
    {
        Depth depth(this);
        const int32_t status = CoreApi::MouseEvent(core, x, y, coreKind, extra) & 0xFFFF;
        if (depth.Sticky() < 0)
            return depth.Sticky();
        if (status != 1)
            return kVeskFailed;
    }
    return Advance(0, 0, 1);
}

VeskResult MovieInstance::KeyEvent(int32_t code, int32_t state, int32_t modifiers) {
    if (code < 1 || code > 255)
        return kVeskBadArgument;
    CoreKeyRecord record;
    record.codeWord = static_cast<uint32_t>(code) | (static_cast<uint32_t>(modifiers) & 0xFF) << 16;
    return KeyDispatch(record, state);
}

VeskResult MovieInstance::TextInput(const char16_t* text, int32_t state, int32_t) {
    if (text == nullptr)
        return kVeskBadArgument;
    CoreKeyRecord record;
    record.text = text;
    record.length = Utf16Length(text);
    return KeyDispatch(record, state);
}

VeskResult MovieInstance::KeyDispatch(const CoreKeyRecord& record, int32_t state) {
    if (paused != 0)
        return kVeskPaused;
    const int32_t kind = state == 0 ? CoreApi::kKeyUp : state == 1 ? CoreApi::kKeyDown : 0;
    {
        Depth depth(this);
        const int32_t status = CoreApi::KeyEvent(core, &record, kind) & 0xFFFF;
        if (depth.Sticky() < 0)
            return depth.Sticky();
        if (status != 1)
            return kVeskFailed;
    }
    return Advance(0, 0, 1);
}

VeskResult MovieInstance::Invoke(const char16_t* name, int32_t count, const char16_t* const* arguments) {
    // A negative count is refused like a large one.
    if (name == nullptr || count < 0 || count + 1 > static_cast<int32_t>(kMaxInvokeDescriptors))
        return kVeskBadArgument;
    if (count > 0 && arguments == nullptr)
        return kVeskBadArgument;
    if (paused != 0)
        return kVeskPaused;
    CoreArgument descriptors[kMaxInvokeDescriptors];
    descriptors[0] = CoreArgument{name, 2, Utf16Length(name)};
    for (int32_t i = 0; i < count; ++i) {
        const char16_t* text = arguments[i] != nullptr ? arguments[i] : u"";
        descriptors[i + 1] = CoreArgument{text, 2, Utf16Length(text)};
    }
    Depth depth(this);
    const int32_t status = CoreApi::Invoke(core, count + 1, descriptors);
    if ((status & 0xFFFF) != 0 || depth.Sticky() < 0)
        return depth.Sticky();
    return kVeskNotFound;
}

VeskResult MovieInstance::ProbeMovieSize(const void* data, uint32_t length, uint16_t* width, uint16_t* height) {
    *width = 0;
    *height = 0;
    if (data == nullptr)
        return kVeskBadArgument;
    MovieHeaderInfo info;
    if (CoreApi::CheckSignature(static_cast<const uint8_t*>(data), length, &info) != 1)
        return kVeskFailed;
    *width = ProbePixels(info.xmin, info.xmax);
    *height = ProbePixels(info.ymin, info.ymax);
    return kVeskOk;
}

VeskResult MovieInstance::GetBackgroundColor(uint8_t rgba[4]) {
    if ((CoreApi::GetBackgroundColor(core, rgba) & 0xFFFF) == 0)
        return kVeskFailed;
    rgba[3] = 255;
    return kVeskOk;
}

VeskResult MovieInstance::SetScriptOption(uint8_t value) {
    return (CoreApi::SetByteOption(core, value) & 0xFFFF) == 1 ? kVeskOk : kVeskFailed;
}

VeskResult MovieInstance::SetCharacterSetName(const char* name) {
    return (CoreApi::SetCharacterSetName(core, name) & 0xFFFF) == 1 ? kVeskOk : kVeskFailed;
}

VeskResult MovieInstance::SetQuality(int32_t flags) {
    return (CoreApi::SetQuality(core, flags) & 0xFFFF) == 1 ? kVeskOk : kVeskFailed;
}

VeskResult MovieInstance::DispatchPendingActions(int32_t mode) {
    ReleaseScope scope(this);
    return (CoreApi::DispatchPendingActions(core, mode) & 0xFF) == 1 ? kVeskOk : kVeskFailed;
}

bool MovieInstance::IsPlaying(int32_t selector) {
    if (selector == 0)
        return CoreApi::IsPlaying(core, true) != 0;
    if (selector == 1)
        return CoreApi::IsRootPlaying(core) != 0;
    return false;
}

uint32_t MovieInstance::GetFrameCount() { return CoreApi::GetFrameCount(core) & 0xFFFF; }
uint32_t MovieInstance::GetCurrentFrame() { return CoreApi::GetCurrentFrame(core) & 0xFFFF; }

void MovieInstance::StoreResult(int32_t result) {
    if (result < 0)
        sticky = result;
}

void MovieInstance::FreeOrDefer(void* vertexBuffer, uint32_t size) {
    if (releaseNow == 0) {
        deferredFrees.Append(DeferredFree{vertexBuffer, size});
        return;
    }
    VeskResult r = kVeskOk;
    player->renderer->ReleaseVertexBuffer(&r, vertexBuffer);
    if (r >= 0)
        player->rendererMemory -= size;
}

void MovieInstance::ReleaseOrDefer(RefCounted* object, int32_t kind) {
    if (object == nullptr)
        return;
    if (releaseNow != 0)
        object->Release();
    else
        deferredReleases[kind & 1].Append(object);
}

bool MovieInstance::RequestLoad(uint16_t requestId, const char* url) { return player->requests.Request(requestId, url); }
void MovieInstance::ForgetRequest(uint16_t requestId) { player->requests.Forget(requestId); }
bool MovieInstance::HasGroup(uint32_t groupId) { return player->pending.HasGroup(groupId); }

void MovieInstance::ReleaseData(const void* dataKey) {
    if (DataIndex* index = DataIndex::Current())
        index->Release(dataKey);
}

void MovieInstance::FlushDeferred() {
    // Entries appended while flushing are processed too: the loops read the count anew.
    for (uint32_t i = 0; i < deferredFrees.Count(); ++i)
        FreeOrDefer(deferredFrees[i].buffer, deferredFrees[i].size);
    deferredFrees.Clear();
    for (auto& list : deferredReleases) {
        for (uint32_t i = 0; i < list.Count(); ++i)
            list[i]->Release();
        list.Clear();
    }
}

MovieInstance::ReleaseScope::ReleaseScope(MovieInstance* instance)
    : m_instance(instance), m_saved(instance->releaseNow) {
    m_instance->releaseNow = 1;
    m_instance->FlushDeferred();
}

} // namespace Vesk
