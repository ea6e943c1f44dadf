#pragma once
// A whole movie file loaded by URL through a host data stream.

#include "vesk/api/resource.h"
#include "vesk/veskresult.h"

namespace Vesk {

class HostDataStream;
class VeskHostServices;

class MovieFileResource : public Resource {
public:
    static constexpr VeskResult kEmptyFile = -6;
    static constexpr VeskResult kDirectNotSupported = -26;

    MovieFileResource();
    ~MovieFileResource() override;
    void Start(WalkContext* context) override;
    void Step(WalkContext* context) override;
    void OnFailure() override;
    ResourceData* Data() override { return &data; }

    static Resource* Make(const ResourceKey& key);

    VeskHostServices* services;
    HostDataStream* stream = nullptr;
    uint8_t* block = nullptr; // owned copy when the stream gives no direct access
    uint32_t blockSize = 0;
    ResourceData data;
    VeskResult failure = 0; // why the step failed

private:
    void DropStream();
};

} // namespace Vesk
