#include "vesk/system/systeminfo.h"

#include "platform/cpu/cpu.h"

#include <cstring>
#include <mutex>

namespace Vesk {

namespace {

// What one cache descriptor byte of CPUID leaf 2 raises.
enum Target : uint8_t { kNone, kL1d, kL1i, kTrace, kL2, kL3, kUnknown };
struct Descriptor {
    Target target;
    int32_t size;
};

Descriptor Describe(uint8_t d) {
    switch (d) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x50: case 0x51: case 0x52:
    case 0x5B: case 0x5C: case 0x5D: case 0x90: case 0x96: case 0x9B:
        return {kNone, 0};
    case 0x06: return {kL1i, 8};
    case 0x08: case 0x15: case 0x77: return {kL1i, 16};
    case 0x0A: case 0x66: return {kL1d, 8};
    case 0x0C: case 0x10: case 0x67: return {kL1d, 16};
    case 0x68: return {kL1d, 32};
    case 0x70: return {kTrace, 12};
    case 0x71: return {kTrace, 16};
    case 0x72: return {kTrace, 32};
    case 0x40: return {kL2, 0};
    case 0x1A: return {kL2, 96};
    case 0x39: case 0x41: case 0x79: case 0x81: return {kL2, 128};
    case 0x3C: case 0x42: case 0x7A: case 0x7E: case 0x82: return {kL2, 256};
    case 0x43: case 0x7B: case 0x83: return {kL2, 512};
    case 0x44: case 0x7C: case 0x84: return {kL2, 1024};
    case 0x45: case 0x85: return {kL2, 2048};
    case 0x22: return {kL3, 512};
    case 0x23: return {kL3, 1024};
    case 0x25: case 0x88: return {kL3, 2048};
    case 0x8D: return {kL3, 3096};
    case 0x29: case 0x89: return {kL3, 4096};
    case 0x8A: return {kL3, 8192};
    default: return {kUnknown, 0};
    }
}

SystemInfo* g_info = nullptr;

} // namespace

const SystemInfo& SystemInfo::Get() {
    static std::once_flag once;
    std::call_once(once, [] {
        static SystemInfo info;
        info.Build();
        g_info = &info;
    });
    return *g_info;
}

int32_t SystemInfo::ProcessorCount() {
    static const int32_t count = static_cast<int32_t>(Platform::GetProcessorCount());
    return count;
}

int32_t SystemInfo::VendorCode(const char text[13]) {
    static const struct {
        const char* text;
        int32_t code;
    } kVendors[] = {
        {"AuthenticAMD", kAmd},     {"AMD ISBETTER", kAmd},     {"GenuineIntel", kIntel},
        {"Geode By NSC", kGeode},   {"UMC UMC UMC ", kUmc},     {"CyrixInstead", kCyrix},
        {"NexGenDriven", kNexGen},  {"CentaurHauls", kCentaur}, {"RiseRiseRise", kRise},
        {"GenuineTMx86", kTransmeta}, {"TransmetaCPU", kTransmeta},
    };
    for (const auto& v : kVendors)
        if (std::memcmp(text, v.text, 13) == 0)
            return v.code;
    return kOther;
}

void SystemInfo::Build() {
    processorCount = static_cast<int32_t>(Platform::GetProcessorCount());
    processorCount2 = processorCount;
    allocationGranularity = Platform::kPageSize;
    lowestAddress = Platform::kMinimumApplicationAddress;
    highestAddress = Platform::kMaximumApplicationAddress;
    addressRange = highestAddress - lowestAddress;

    Platform::CpuidRegisters r{};
    char text[13] = {};
    if (Platform::Cpuid(0, 0, &r)) {
        std::memcpy(text, &r.ebx, 4);
        std::memcpy(text + 4, &r.edx, 4);
        std::memcpy(text + 8, &r.ecx, 4);
    }
    vendor = VendorCode(text);
    if (Platform::Cpuid(1, 0, &r)) {
        family = static_cast<int32_t>((r.eax >> 8) & 0xF);
        model = static_cast<int32_t>((r.eax >> 4) & 0xF);
    }
    if (!ReadExtendedCaches())
        ReadDescriptorCaches();
    ReadLineSize();
    RefreshDrives();
}

bool SystemInfo::RefreshDrives() {
    separator[0] = '\\';
    separator[1] = '\\';
    separator[2] = '\0';
    return Platform::GetLogicalDriveStrings(drives, sizeof drives) != 0;
}

bool SystemInfo::HasExtendedLeaf(uint32_t leaf) const {
    switch (vendor) {
    case kAmd:
        if (family < 5 || (family == 5 && model < 6))
            return false;
        break;
    case kIntel:
        if (family < 15)
            return false;
        break;
    case kCyrix:
        if (family < 5 || (family == 5 && model < 4) || (family == 6 && model < 5))
            return false;
        break;
    case kCentaur:
        if (family < 5 || (family == 5 && model < 8))
            return false;
        break;
    case kTransmeta:
        if (family < 5)
            return false;
        break;
    default:
        break;
    }
    Platform::CpuidRegisters r{};
    if (!Platform::Cpuid(0x80000000u, 0, &r))
        return false;
    return (r.eax & 0x7FFFFFFFu) >= (leaf & 0x7FFFFFFFu);
}

bool SystemInfo::ReadExtendedCaches() {
    Platform::CpuidRegisters r{};
    int32_t l1 = -1;
    int32_t l2 = -1;
    if (HasExtendedLeaf(0x80000005u) && Platform::Cpuid(0x80000005u, 0, &r))
        l1 = static_cast<int32_t>((r.ecx >> 24) + (r.edx >> 24));
    if (HasExtendedLeaf(0x80000006u) && Platform::Cpuid(0x80000006u, 0, &r))
        l2 = static_cast<int32_t>(r.ecx >> 16);
    level1Size = l1;
    level2Size = l2;
    level3Size = -1;
    return !(l1 == -1 && l2 == -1);
}

bool SystemInfo::ReadDescriptorCaches() {
    int32_t l1d = -1, l1i = -1, trace = -1, l2 = -1, l3 = -1;
    auto raise = [](int32_t& v, int32_t size) {
        if (v < size)
            v = size;
    };
    uint32_t calls = 0;
    uint32_t wanted = 1;
    while (calls < wanted) {
        Platform::CpuidRegisters r{};
        if (!Platform::Cpuid(2, 0, &r))
            return false;
        ++calls;
        wanted = r.eax & 0xFF;
        // Bit 31 of each register is its validity flag, not part of a descriptor.
        const uint32_t regs[4] = {r.eax & 0x7FFFFFFFu, r.ebx & 0x7FFFFFFFu, r.ecx & 0x7FFFFFFFu, r.edx & 0x7FFFFFFFu};
        for (int reg = 0; reg < 4; ++reg) {
            for (int b = reg == 0 ? 1 : 0; b < 4; ++b) {
                const uint8_t d = static_cast<uint8_t>(regs[reg] >> (8 * b));
                if (d == 0)
                    continue;
                const Descriptor desc = Describe(d);
                switch (desc.target) {
                case kUnknown: return false;
                case kNone: break;
                case kL1d: raise(l1d, desc.size); break;
                case kL1i: raise(l1i, desc.size); break;
                case kTrace: raise(trace, desc.size); break;
                case kL2: raise(l2, desc.size); break;
                case kL3: raise(l3, desc.size); break;
                }
            }
        }
    }
    if (l1d != -1 && l1i != -1)
        level1Size = l1d + l1i;
    else if (l1d != -1)
        level1Size = l1d;
    else if (l1i != -1)
        level1Size = l1i;
    else
        level1Size = trace;
    level2Size = l2;
    level3Size = l3;
    return true;
}

bool SystemInfo::ReadLineSize() {
    Platform::CpuidRegisters r{};
    if (!Platform::Cpuid(1, 0, &r) || (r.edx & (1u << 19)) == 0)
        return false;
    cacheLineSize = static_cast<int32_t>(((r.ebx >> 8) & 0xFF) * 8);
    return true;
}

} // namespace Vesk
