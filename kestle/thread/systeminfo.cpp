#include "kestle/thread/systeminfo.h"

#include "platform/cpu/cpu.h"

#include <cstring>

namespace Kestle {

namespace {

struct VendorName {
    const char* text;
    uint32_t code;
};

constexpr VendorName kVendors[] = {
    {"AuthenticAMD", kVendorAmd},   {"AMD ISBETTER", kVendorAmd},
    {"GenuineIntel", kVendorIntel}, {"Geode By NSC", kVendorNationalSemiconductor},
    {"UMC UMC UMC ", kVendorUmc},   {"CyrixInstead", kVendorCyrix},
    {"NexGenDriven", kVendorNexGen}, {"CentaurHauls", kVendorCentaur},
    {"RiseRiseRise", kVendorRise},  {"GenuineTMx86", kVendorTransmeta},
    {"TransmetaCPU", kVendorTransmeta},
};

enum CacheKind : uint8_t { kNone, kL1Data, kL1Code, kTrace, kL2, kL3 };

struct Descriptor {
    uint8_t value;
    CacheKind kind;
    int32_t sizeKB; // trace caches in K micro-operations
};

// Cache descriptors of CPUID leaf 2, as the maker publishes them. Descriptors that
// are known but name no cache (TLBs, prefetch, "see leaf 4") have kind kNone.
constexpr Descriptor kDescriptors[] = {
    {0x01, kNone, 0},     {0x02, kNone, 0},     {0x03, kNone, 0},     {0x04, kNone, 0},
    {0x05, kNone, 0},     {0x06, kL1Code, 8},   {0x08, kL1Code, 16},  {0x09, kL1Code, 32},
    {0x0A, kL1Data, 8},   {0x0B, kNone, 0},     {0x0C, kL1Data, 16},  {0x0D, kL1Data, 16},
    {0x0E, kL1Data, 24},  {0x10, kL1Data, 16},  {0x15, kL1Code, 16},  {0x1A, kL2, 96},
    {0x1D, kL2, 128},     {0x21, kL2, 256},     {0x22, kL3, 512},     {0x23, kL3, 1024},
    {0x24, kL2, 1024},    {0x25, kL3, 2048},    {0x29, kL3, 4096},    {0x2C, kL1Data, 32},
    {0x30, kL1Code, 32},  {0x39, kL2, 128},     {0x3A, kL2, 192},     {0x3B, kL2, 128},
    {0x3C, kL2, 256},     {0x3D, kL2, 384},     {0x3E, kL2, 512},     {0x40, kNone, 0},
    {0x41, kL2, 128},     {0x42, kL2, 256},     {0x43, kL2, 512},     {0x44, kL2, 1024},
    {0x45, kL2, 2048},    {0x46, kL3, 4096},    {0x47, kL3, 8192},    {0x48, kL2, 3072},
    {0x49, kL2, 4096},    {0x4A, kL3, 6144},    {0x4B, kL3, 8192},    {0x4C, kL3, 12288},
    {0x4D, kL3, 16384},   {0x4E, kL2, 6144},    {0x4F, kNone, 0},     {0x50, kNone, 0},
    {0x51, kNone, 0},     {0x52, kNone, 0},     {0x55, kNone, 0},     {0x56, kNone, 0},
    {0x57, kNone, 0},     {0x59, kNone, 0},     {0x5A, kNone, 0},     {0x5B, kNone, 0},
    {0x5C, kNone, 0},     {0x5D, kNone, 0},     {0x60, kL1Data, 16},  {0x61, kNone, 0},
    {0x63, kNone, 0},     {0x64, kNone, 0},     {0x66, kL1Data, 8},   {0x67, kL1Data, 16},
    {0x68, kL1Data, 32},  {0x6A, kNone, 0},     {0x6B, kNone, 0},     {0x6C, kNone, 0},
    {0x6D, kNone, 0},     {0x70, kTrace, 12},   {0x71, kTrace, 16},   {0x72, kTrace, 32},
    {0x73, kTrace, 64},   {0x76, kNone, 0},     {0x77, kL1Code, 16},  {0x78, kL2, 1024},
    {0x79, kL2, 128},     {0x7A, kL2, 256},     {0x7B, kL2, 512},     {0x7C, kL2, 1024},
    {0x7D, kL2, 2048},    {0x7E, kL2, 256},     {0x7F, kL2, 512},     {0x80, kL2, 512},
    {0x81, kL2, 128},     {0x82, kL2, 256},     {0x83, kL2, 512},     {0x84, kL2, 1024},
    {0x85, kL2, 2048},    {0x86, kL2, 512},     {0x87, kL2, 1024},    {0x88, kL3, 2048},
    {0x89, kL3, 4096},    {0x8A, kL3, 8192},    {0x8D, kL3, 3072},    {0xA0, kNone, 0},
    {0xB0, kNone, 0},     {0xB1, kNone, 0},     {0xB2, kNone, 0},     {0xB3, kNone, 0},
    {0xB4, kNone, 0},     {0xB5, kNone, 0},     {0xB6, kNone, 0},     {0xBA, kNone, 0},
    {0xC0, kNone, 0},     {0xC1, kNone, 0},     {0xC2, kNone, 0},     {0xC3, kNone, 0},
    {0xC4, kNone, 0},     {0xCA, kNone, 0},     {0xD0, kL3, 512},     {0xD1, kL3, 1024},
    {0xD2, kL3, 2048},    {0xD6, kL3, 1024},    {0xD7, kL3, 2048},    {0xD8, kL3, 4096},
    {0xDC, kL3, 1536},    {0xDD, kL3, 3072},    {0xDE, kL3, 6144},    {0xE2, kL3, 2048},
    {0xE3, kL3, 4096},    {0xE4, kL3, 8192},    {0xEA, kL3, 12288},   {0xEB, kL3, 18432},
    {0xEC, kL3, 24576},   {0xF0, kNone, 0},     {0xF1, kNone, 0},     {0xFF, kNone, 0},
};

const Descriptor* FindDescriptor(uint8_t value) {
    for (const Descriptor& d : kDescriptors)
        if (d.value == value)
            return &d;
    return nullptr;
}

void KeepLargest(int32_t* field, int32_t size) {
    if (size > *field)
        *field = size;
}

// Whether the vendor and model allow the extended cache leaves.
bool ExtendedLeavesAllowed(uint32_t vendor, uint32_t family, uint32_t model) {
    switch (vendor) {
    case kVendorAmd: return !(family < 5 || (family == 5 && model < 6));
    case kVendorIntel: return family >= 15;
    case kVendorCyrix: return !(family < 5 || (family == 5 && model < 4) || (family == 6 && model < 5));
    case kVendorCentaur: return !(family < 5 || (family == 5 && model < 8));
    case kVendorTransmeta: return family >= 5;
    default: return true;
    }
}

} // namespace

uint32_t VendorCodeFromString(const char* vendor) {
    if (vendor == nullptr)
        return kVendorOther;
    for (const VendorName& v : kVendors)
        if (std::strcmp(vendor, v.text) == 0)
            return v.code;
    return kVendorOther;
}

bool DecodeCacheDescriptors(const uint32_t registers[4], CacheDescriptorSizes* sizes) {
    for (int r = 0; r < 4; ++r) {
        uint32_t value = registers[r];
        if (value & 0x80000000u)
            continue; // this register holds no descriptors
        // The low byte of eax is the repeat count, not a descriptor.
        for (int b = (r == 0 ? 1 : 0); b < 4; ++b) {
            uint8_t byte = static_cast<uint8_t>(value >> (8 * b));
            if (byte == 0)
                continue;
            const Descriptor* d = FindDescriptor(byte);
            if (d == nullptr)
                return false;
            switch (d->kind) {
            case kL1Data: KeepLargest(&sizes->level1DataKB, d->sizeKB); break;
            case kL1Code: KeepLargest(&sizes->level1InstructionKB, d->sizeKB); break;
            case kTrace: KeepLargest(&sizes->traceCacheKB, d->sizeKB); break;
            case kL2: KeepLargest(&sizes->level2KB, d->sizeKB); break;
            case kL3: KeepLargest(&sizes->level3KB, d->sizeKB); break;
            case kNone: break;
            }
        }
    }
    return true;
}

void SystemInfo::Build() {
    *this = SystemInfo{};
    processorCount = Platform::GetProcessorCount();
    processorCountCopy = processorCount;
    allocationGranularity = Platform::kAllocationGranularity;
    lowestAddress = Platform::kMinimumApplicationAddress;
    highestAddress = Platform::kMaximumApplicationAddress;
    // The highest address is the last usable byte.
    applicationRangeSize = static_cast<uint64_t>(highestAddress - lowestAddress) + 1;

    Platform::CpuidRegisters regs{};
    char vendorText[13] = {};
    if (Platform::Cpuid(0, 0, &regs)) {
        std::memcpy(vendorText, &regs.ebx, 4);
        std::memcpy(vendorText + 4, &regs.edx, 4);
        std::memcpy(vendorText + 8, &regs.ecx, 4);
    }
    vendor = VendorCodeFromString(vendorText);

    Platform::CpuidRegisters leaf1{};
    bool haveLeaf1 = Platform::Cpuid(1, 0, &leaf1);
    if (haveLeaf1) {
        family = (leaf1.eax >> 8) & 0xF;
        model = (leaf1.eax >> 4) & 0xF;
    }

    bool gotExtended = false;
    Platform::CpuidRegisters ext{};
    uint32_t highestExtended = Platform::Cpuid(0x80000000u, 0, &ext) ? ext.eax : 0;
    if (ExtendedLeavesAllowed(vendor, family, model)) {
        if (highestExtended >= 0x80000005u && Platform::Cpuid(0x80000005u, 0, &ext)) {
            level1CacheKB = static_cast<int32_t>((ext.ecx >> 24) + (ext.edx >> 24));
            gotExtended = true;
        }
        if (highestExtended >= 0x80000006u && Platform::Cpuid(0x80000006u, 0, &ext)) {
            level2CacheKB = static_cast<int32_t>(ext.ecx >> 16);
            gotExtended = true;
        }
    }

    if (!gotExtended) {
        CacheDescriptorSizes sizes;
        Platform::CpuidRegisters leaf2{};
        if (Platform::Cpuid(2, 0, &leaf2)) {
            uint32_t repeats = leaf2.eax & 0xFF;
            for (uint32_t i = 0; i < repeats; ++i) {
                if (i > 0 && !Platform::Cpuid(2, 0, &leaf2))
                    break;
                const uint32_t registers[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
                if (!DecodeCacheDescriptors(registers, &sizes))
                    break;
            }
        }
        if (sizes.level1DataKB >= 0 && sizes.level1InstructionKB >= 0)
            level1CacheKB = sizes.level1DataKB + sizes.level1InstructionKB;
        else if (sizes.level1DataKB >= 0)
            level1CacheKB = sizes.level1DataKB;
        else if (sizes.level1InstructionKB >= 0)
            level1CacheKB = sizes.level1InstructionKB;
        else
            level1CacheKB = sizes.traceCacheKB;
        level2CacheKB = sizes.level2KB;
        level3CacheKB = sizes.level3KB;
    }

    // The cache-line flush feature (edx bit 19) makes the line-size byte valid.
    if (haveLeaf1 && (leaf1.edx & (1u << 19)))
        cacheLineSize = 8 * ((leaf1.ebx >> 8) & 0xFF);

    drives[0] = '\\';
    drives[1] = '\\';
    drives[2] = '\0';
    Platform::GetLogicalDriveStrings(drives + 3, kDriveListSize);
}

const SystemInfo* GetSystemInfo() {
    // Built once and never destroyed: callers may hold the pointer until exit.
    static const SystemInfo* info = [] {
        auto* built = new SystemInfo;
        built->Build();
        return built;
    }();
    return info;
}

} // namespace Kestle
