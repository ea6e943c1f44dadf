#pragma once
// The page source backed by the operating system's virtual memory.

#include "kestle/memory/pagesource.h"

namespace Kestle {

class SystemPageSource : public PageSource {
public:
    void* Allocate(void* address, size_t size, uint32_t flags) override;
    bool Free(void* address, size_t size, uint32_t flags) override;
    bool Query(const void* address, PageQueryRecord* out) override;
    bool IsValidFlags(uint32_t flags) const override { return (flags & ~uint32_t(7)) == 0; }
    size_t GetAllocationGranularity() const override;
    size_t GetPageSize() const override { return kPageSize; }
    bool IsConcurrent() const override { return true; }
};

} // namespace Kestle
