#include "kestle/memory/allocator.h"

#include "platform/vm/vm.h"

namespace Kestle {

void Allocator::Destroy(uint32_t flags) {
    if (flags & kDestroyFree) {
        delete this;
    } else {
        this->~Allocator();
    }
}

size_t Allocator::ApplicationAddressRange() { return Platform::Vm::kUserAddressEnd - Platform::Vm::kAllocationGranularity; }

} // namespace Kestle
