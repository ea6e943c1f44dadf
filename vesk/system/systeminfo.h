#pragma once
// A description of the machine, built once per process: processors, the processor's
// vendor, family, model and caches (through CPUID), the address-space limits and
// the drive list.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class SystemInfo {
public:
    enum Vendor : int32_t {
        kAmd = 0,
        kIntel = 1,
        kGeode = 2,
        kUmc = 3,
        kCyrix = 4,
        kNexGen = 5,
        kCentaur = 6,
        kRise = 7,
        kTransmeta = 8,
        kOther = 9,
    };

    int32_t processorCount = 0;
    int32_t processorCount2 = 0;
    int32_t cacheLineSize = 0;
    int32_t level1Size = -1; // kilobytes, data and instruction added
    int32_t level2Size = -1;
    int32_t level3Size = -1;
    uint32_t allocationGranularity = 0;
    uintptr_t addressRange = 0;
    uintptr_t lowestAddress = 0;
    uintptr_t highestAddress = 0;
    int32_t family = 0;
    int32_t model = 0;
    int32_t vendor = kOther;
    char separator[3] = {};
    char drives[252] = {};

    // The process-wide record, built on the first call (once, whatever the threads).
    static const SystemInfo& Get();
    // The processor count, cached for the spin lock.
    static int32_t ProcessorCount();

    void Build();
    bool RefreshDrives();
    bool HasExtendedLeaf(uint32_t leaf) const;
    bool ReadExtendedCaches();
    bool ReadDescriptorCaches();
    bool ReadLineSize();

    static int32_t VendorCode(const char text[13]);
};

} // namespace Vesk
