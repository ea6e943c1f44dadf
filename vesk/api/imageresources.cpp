#include "vesk/api/imageresources.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/dataindex.h"
#include "vesk/api/resourceregistry.h"
#include "vesk/veskhostservices.h"
#include "vesk/vesklibrary.h"

namespace Vesk {

ImageStreamResource::ImageStreamResource() : services(VeskLibrary::GetHostServices()) {}

ImageStreamResource::~ImageStreamResource() {
    // The polled status names the stream: it goes first.
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    DropStream();
}

Resource* ImageStreamResource::Make(const ResourceKey& key) { return NewKeyedResource<ImageStreamResource>(key); }

void ImageStreamResource::DropStream() {
    if (stream != nullptr && services != nullptr)
        services->DestroyImageStream(stream);
    stream = nullptr;
}

void ImageStreamResource::Start(WalkContext* context) {
    HostImageStream* made = services != nullptr ? services->CreateImageStream() : nullptr;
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

void ImageStreamResource::OnFailure() {
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    DropStream();
}

Resource* ImageMovieResource::Make(const ResourceKey& key) { return NewKeyedResource<ImageMovieResource>(key); }

ImageMovieResource::~ImageMovieResource() {
    DataIndex::ForgetResource(this);
    DropAll();
}

void ImageMovieResource::DropAll() {
    if (imageStream != nullptr)
        imageStream->Release();
    imageStream = nullptr;
    if (block != nullptr)
        VeskSystem::HostFree(block);
    block = nullptr;
    blockSize = 0;
    data = ResourceData{};
}

void ImageMovieResource::Start(WalkContext* context) {
    ResourceRegistry* streams = ResourceRegistry::ImageStreams();
    Resource* found = streams != nullptr ? streams->FindOrCreate(key) : nullptr;
    if (found == nullptr) {
        SetState(kFailed);
        return;
    }
    imageStream = static_cast<ImageStreamResource*>(found);
    if (found->GetState() == kFailed || !AddDependency(found, context))
        SetState(kFailed);
}

void ImageMovieResource::Step(WalkContext*) {
    uint32_t width = 0;
    uint32_t height = 0;
    VeskResult r = kVeskFailed;
    if (imageStream != nullptr && imageStream->stream != nullptr)
        imageStream->stream->GetImageSize(&r, &width, &height);
    if (r < 0) {
        SetState(kFailed);
        return;
    }
    uint8_t* built = nullptr;
    uint32_t size = 0;
    if (!CoreApi::BuildImageMovie(key.given.Data(), width, height, &built, &size)) {
        SetState(kFailed);
        return;
    }
    block = built;
    blockSize = size;
    data.data = built;
    data.size = size;
}

void ImageMovieResource::OnFailure() { DropAll(); }

} // namespace Vesk
