#pragma once
// What the framework knows of the machine: processors, caches, the address-space
// layout and the logical drives. One per process, built on first use.

#include <cstddef>
#include <cstdint>

namespace Kestle {

enum ProcessorVendor : uint32_t {
    kVendorAmd = 0,
    kVendorIntel = 1,
    kVendorNationalSemiconductor = 2,
    kVendorUmc = 3,
    kVendorCyrix = 4,
    kVendorNexGen = 5,
    kVendorCentaur = 6,
    kVendorRise = 7,
    kVendorTransmeta = 8,
    kVendorOther = 9,
};

// The vendor code of CPUID leaf 0's twelve-character vendor text (NUL-terminated).
uint32_t VendorCodeFromString(const char* vendor);

struct SystemInfo {
    // The two-backslash prefix and NUL, then at most this many bytes of drive strings.
    static constexpr size_t kDriveListSize = 252;

    uint32_t processorCount = 0;
    uint32_t processorCountCopy = 0;
    uint32_t cacheLineSize = 0;
    int32_t level1CacheKB = -1; // data plus instruction
    int32_t level2CacheKB = -1;
    int32_t level3CacheKB = -1;
    uint32_t allocationGranularity = 0;
    uint64_t applicationRangeSize = 0;
    uintptr_t lowestAddress = 0;
    uintptr_t highestAddress = 0;
    uint32_t family = 0;
    uint32_t model = 0;
    uint32_t vendor = kVendorOther;
    char drives[3 + kDriveListSize] = {};

    // Fills every field from the platform and CPUID (through Platform::Cpuid, which
    // tests may replace).
    void Build();
};

// Cache sizes from CPUID leaf 2 descriptors, by the maker's descriptor table.
// Sizes not found stay as given; an unknown descriptor stops the decoding.
struct CacheDescriptorSizes {
    int32_t level1DataKB = -1;
    int32_t level1InstructionKB = -1;
    int32_t traceCacheKB = -1;
    int32_t level2KB = -1;
    int32_t level3KB = -1;
};
// Decodes the descriptors of one leaf-2 result; false once an unknown one was met.
bool DecodeCacheDescriptors(const uint32_t registers[4], CacheDescriptorSizes* sizes);

// The singleton, built on the first call.
const SystemInfo* GetSystemInfo();

} // namespace Kestle
