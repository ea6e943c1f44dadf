#pragma once
// The two image resource kinds: an image stream from the host, and the small
// movie built around a loaded image.

#include "vesk/api/resource.h"

namespace Vesk {

class HostImageStream;
class VeskHostServices;

class ImageStreamResource : public Resource {
public:
    ImageStreamResource();
    ~ImageStreamResource() override;
    void Start(WalkContext* context) override;
    void OnFailure() override;

    static Resource* Make(const ResourceKey& key);

    VeskHostServices* services;
    HostImageStream* stream = nullptr;

private:
    void DropStream();
};

class ImageMovieResource : public Resource {
public:
    ImageMovieResource() = default;
    ~ImageMovieResource() override;
    void Start(WalkContext* context) override;
    void Step(WalkContext* context) override;
    void OnFailure() override;
    ResourceData* Data() override { return &data; }

    static Resource* Make(const ResourceKey& key);

    ResourceData data;
    ImageStreamResource* imageStream = nullptr;
    uint8_t* block = nullptr;
    uint32_t blockSize = 0;

private:
    void DropAll();
};

} // namespace Vesk
