#include "vesk/api/playerobject.h"

#include "vesk/api/movieinstance.h"
#include "vesk/api/moviefileresource.h"
#include "vesk/api/resourceregistry.h"

#include "vesk/veskhostlistener.h"
#include "vesk/veskrenderer.h"

#include <new>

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
      pending(owner_),
      requests(this),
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
    requests.Clear();
    pending.Clear();
    tweenList.Destroy();
    DestroyMovie();
    scratch.Destroy();
    if (lock)
        lock->Release();
    lock = nullptr;
    heap.Destroy();
}

void PlayerObject::DestroyMovie() {
    MovieInstance* instance = movie;
    if (instance == nullptr)
        return;
    // The instance's teardown still reaches the movie through this field.
    instance->~MovieInstance();
    VeskSystem::HostFree(instance);
    movie = nullptr;
}

VeskResult PlayerObject::Unload() {
    if (movie != nullptr && movie->IsCoreBusy())
        return kVeskFailed;
    DestroyMovie();
    for (uint32_t i = 0; i < tweenList.Count(); ++i)
        PlayerMemory::Free(tweenList[i]);
    tweenList.Clear();
    return kVeskOk;
}

bool PlayerObject::RendererSupportsQuality() const {
    return renderer->SupportsVertexFormat(kVertexXY32C32) || renderer->SupportsVertexFormat(kVertexXY32UV32C32);
}

VeskResult PlayerObject::LoadFromMemory(const void* data, uint32_t length, int32_t flag) {
    const VeskResult unloaded = Unload();
    if (unloaded < 0)
        return unloaded;
    if (quality != 0 && !RendererSupportsQuality())
        return kVeskFailed;
    uint16_t width = 0;
    uint16_t height = 0;
    MovieInstance::ProbeMovieSize(data, length, &width, &height);
    owner->OnMovieHeader(static_cast<uint32_t>(width) | static_cast<uint32_t>(height) << 16);
    void* storage = VeskSystem::HostAlloc(sizeof(MovieInstance), 8, owner);
    if (storage == nullptr)
        return kVeskFailed;
    auto* instance = new (storage) MovieInstance(this);
    auto fail = [&](VeskResult r) {
        instance->~MovieInstance();
        VeskSystem::HostFree(storage);
        return r;
    };
    VeskResult r = instance->Create(MovieInstance::kCreateFlags);
    if (r < 0)
        return fail(r);
    r = instance->LoadFromMemory(data, length, flag);
    if (r < 0)
        return fail(r);
    instance->SetQuality(quality);
    instance->SetScriptOption(scriptOption);
    if (!characterSet.IsEmpty()) {
        r = instance->SetCharacterSetName(characterSet.CString());
        if (r < 0)
            return fail(r);
    }
    r = instance->SetViewport(viewportWidth, viewportHeight, static_cast<uint32_t>(optionD));
    if (r < 0)
        return fail(r);
    movie = instance;
    const VeskResult first = movie->Advance(0, 0, 1);
    if (first < 0) {
        Unload();
        return first;
    }
    const VeskResult second = movie != nullptr ? movie->Advance(0, 0, 1) : kVeskFailed;
    if (second < 0) {
        Unload();
        return second;
    }
    return second == kVeskEndState2 ? kVeskOk : second;
}

VeskResult PlayerObject::LoadFromUrl(const char* url) {
    const VeskResult unloaded = Unload();
    if (unloaded < 0)
        return unloaded;
    ResolvedReference resolved(owner);
    VeskResult r = kVeskOk;
    owner->ResolveImageReference(&r, 2, url, &resolved);
    ResourceRegistry* registry = ResourceRegistry::MovieFiles();
    if (r < 0 || registry == nullptr || url == nullptr)
        return kVeskFailed;
    ResourceKey key;
    key.resolved = resolved.text;
    key.given.Assign(url);
    Resource* resource = registry->FindOrCreate(key);
    if (resource == nullptr)
        return kVeskFailed;
    if (resource->GetState() != Resource::kFailed)
        pending.Track(resource, 0);
    VeskResult result = kVeskFailed;
    // Only a file that is all there loads; one still arriving is not waited for.
    if (resource->GetState() == Resource::kDone) {
        ResourceData* data = resource->Data();
        result = LoadFromMemory(data->data, data->size, 0);
        if (result >= 0 && movie != nullptr)
            movie->KeepResource(resource);
    }
    resource->Release();
    return result;
}

VeskResult PlayerObject::SetQuality(int32_t flags) {
    if (static_cast<uint32_t>(flags) >= 8)
        return kVeskBadArgument;
    if (flags != 0 && !RendererSupportsQuality())
        return kVeskNotHandled;
    quality = flags;
    if (movie != nullptr)
        movie->SetQuality(flags);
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
