#include "vesk/api/playerobject.h"

#include "vesk/veskhostlistener.h"
#include "vesk/veskrenderer.h"

namespace Vesk {

namespace {
int32_t g_serialCounter = 0;

// Collects the text a reference resolves to.
class ResolvedReference : public VeskReferenceWriter {
public:
    explicit ResolvedReference(void* owner) : text(owner) {}
    void Write(const char* value) override { text.Assign(value); }
    SharedByteString text;
};
} // namespace

PlayerObject::PlayerObject(VeskPlayer* owner_)
    : owner(owner_),
      heap(owner_),
      lock(SharedLock::Create()),
      scratch(owner_),
      listener(DefaultHostListener()),
      renderer(NullRenderer()),
      tweens(this),
      tweenList(owner_),
      serialNumber(__atomic_add_fetch(&g_serialCounter, 1, __ATOMIC_SEQ_CST)),
      references(owner_),
      characterSet(owner_) {
    if (lock)
        lock->Retain();
}

PlayerObject::~PlayerObject() {
    Unload();
    references.Clear();
    characterSet.Release();
    tweenList.Destroy();
    scratch.Destroy();
    if (lock)
        lock->Release();
    lock = nullptr;
    heap.Destroy();
}

VeskResult PlayerObject::Unload() {
    // No movie instance can exist before the loader is in place; a player without a
    // movie has nothing to take down but its tweens.
    for (uint32_t i = 0; i < tweenList.Count(); ++i)
        PlayerMemory::Free(tweenList[i]);
    tweenList.Clear();
    return kVeskOk;
}

bool PlayerObject::RendererSupportsQuality() const {
    return renderer->SupportsVertexFormat(kVertexXY32C32) || renderer->SupportsVertexFormat(kVertexXY32UV32C32);
}

VeskResult PlayerObject::LoadFromMemory(const void* data, uint32_t, int32_t) {
    const VeskResult unloaded = Unload();
    if (unloaded < 0)
        return unloaded;
    if (quality != 0 && !RendererSupportsQuality())
        return kVeskFailed;
    // The stage size comes from the header probe of the movie loader; until it reads
    // the header the host is told 0 by 0.
    owner->OnMovieHeader(0);
    if (data == nullptr)
        return kVeskBadArgument;
    // The movie instance is built by the loader; without it nothing can play.
    return kVeskFailed;
}

VeskResult PlayerObject::LoadFromUrl(const char* url) {
    const VeskResult unloaded = Unload();
    if (unloaded < 0)
        return unloaded;
    ResolvedReference resolved(owner);
    VeskResult r = kVeskOk;
    owner->ResolveImageReference(&r, 2, url, &resolved);
    // The movie-file registry belongs to the loader; no registry means no resource.
    return kVeskFailed;
}

VeskResult PlayerObject::SetQuality(int32_t flags) {
    if (static_cast<uint32_t>(flags) >= 8)
        return kVeskBadArgument;
    if (flags != 0 && !RendererSupportsQuality())
        return kVeskNotHandled;
    quality = flags;
    return kVeskOk;
}

VeskResult PlayerObject::SetRenderer(VeskRenderer* r) {
    if (movie != nullptr)
        return kVeskFailed;
    renderer = r ? r : NullRenderer();
    return kVeskOk;
}

int32_t PlayerObject::SetMemoryUse(int32_t index, int32_t value) {
    if (index == 0) {
        memoryUse[0] = value;
        return 0;
    }
    if (index == 1) {
        memoryUse[1] = value;
        return value;
    }
    return index - 1;
}

} // namespace Vesk
