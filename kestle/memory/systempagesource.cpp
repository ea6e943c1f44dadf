#include "kestle/memory/systempagesource.h"

#include "platform/vm/vm.h"

namespace Kestle {

void* SystemPageSource::Allocate(void* address, size_t size, uint32_t flags) {
    if (!address)
        flags |= kReserve;
    return Platform::Vm::Allocate(address, size, flags);
}

bool SystemPageSource::Free(void* address, size_t size, uint32_t flags) {
    return Platform::Vm::Free(address, size, flags == kDecommit ? Platform::Vm::kDecommit : Platform::Vm::kRelease);
}

bool SystemPageSource::Query(const void* address, PageQueryRecord* out) {
    Platform::Vm::RegionInfo info;
    if (!Platform::Vm::Query(address, &info))
        return false;
    out->baseAddress = info.base;
    out->allocationBase = info.allocationBase;
    out->regionSize = info.regionSize;
    out->state = info.state;
    return true;
}

size_t SystemPageSource::GetAllocationGranularity() const { return Platform::Vm::kAllocationGranularity; }

} // namespace Kestle
