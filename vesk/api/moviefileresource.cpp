#include "vesk/api/moviefileresource.h"

#include "vesk/api/dataindex.h"
#include "vesk/veskhostservices.h"
#include "vesk/vesklibrary.h"

namespace Vesk {

MovieFileResource::MovieFileResource() : services(VeskLibrary::GetHostServices()) {}

MovieFileResource::~MovieFileResource() {
    DataIndex::ForgetResource(this);
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    DropStream();
    if (block != nullptr)
        VeskSystem::HostFree(block);
}

Resource* MovieFileResource::Make(const ResourceKey& key) { return NewKeyedResource<MovieFileResource>(key); }

void MovieFileResource::DropStream() {
    if (stream != nullptr && services != nullptr)
        services->DestroyDataStream(stream);
    stream = nullptr;
}

void MovieFileResource::Start(WalkContext* context) {
    HostDataStream* made = services != nullptr ? services->CreateDataStream() : nullptr;
    if (made == nullptr) {
        SetState(kFailed);
        return;
    }
    DropStream();
    stream = made;
    made->state = HostStream::kLoading;
    VeskResult r = kVeskOk;
    made->Open(&r, key.resolved.Data());
    if (r < 0) {
        made->state = HostStream::kFailed;
        failure = r;
        SetState(kFailed);
        DropStream();
        return;
    }
    if (r == HostDataStream::kOpenLater)
        made->asynchronous = 1;
    else
        made->state = HostStream::kComplete;
    auto* polled = NewResource<StreamStatusResource>(made);
    if (polled == nullptr || !AddDependency(polled, context)) {
        if (polled != nullptr) {
            polled->Retain();
            polled->Release();
        }
        SetState(kFailed);
    }
}

void MovieFileResource::Step(WalkContext*) {
    uint32_t size = 0;
    VeskResult r = kVeskFailed;
    if (stream != nullptr)
        stream->GetSize(&r, &size);
    if (r < 0 || size == 0) {
        failure = r < 0 ? r : kEmptyFile;
        SetState(kFailed);
        return;
    }
    const void* direct = nullptr;
    stream->GetDirectData(&r, &direct);
    if (r >= 0) {
        data.data = direct;
        data.size = size;
        return;
    }
    if (r != kVeskNotHandled && r != kDirectNotSupported) {
        failure = r;
        SetState(kFailed);
        return;
    }
    auto* copy = static_cast<uint8_t*>(VeskSystem::HostAlloc(size, 8, nullptr));
    if (copy == nullptr) {
        failure = kVeskFailed;
        SetState(kFailed);
        return;
    }
    uint32_t read = 0;
    stream->Read(&r, copy, size, &read);
    if (r < 0 || read != size) {
        // A short read is a failed load, never a cut movie.
        VeskSystem::HostFree(copy);
        failure = r < 0 ? r : kVeskFailed;
        SetState(kFailed);
        return;
    }
    block = copy;
    blockSize = size;
    data.data = copy;
    data.size = size;
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    DropStream();
}

void MovieFileResource::OnFailure() {
    data = ResourceData{};
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    DropStream();
    if (block != nullptr)
        VeskSystem::HostFree(block);
    block = nullptr;
    blockSize = 0;
}

} // namespace Vesk
