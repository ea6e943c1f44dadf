#include "platform/cpu/cpu.h"

#include <cpuid.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace Platform {

namespace {

std::atomic<CpuidFunction> g_cpuid{nullptr};

} // namespace

bool HardwareCpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out) {
    if (out == nullptr)
        return false;
    unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest) {
        *out = CpuidRegisters{0, 0, 0, 0};
        return false;
    }
    unsigned a, b, c, d;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    *out = CpuidRegisters{a, b, c, d};
    return true;
}

bool Cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out) {
    CpuidFunction function = g_cpuid.load(std::memory_order_acquire);
    return function != nullptr ? function(leaf, subleaf, out) : HardwareCpuid(leaf, subleaf, out);
}

CpuidFunction SetCpuidFunction(CpuidFunction function) {
    CpuidFunction previous = g_cpuid.exchange(function == HardwareCpuid ? nullptr : function,
                                              std::memory_order_acq_rel);
    return previous != nullptr ? previous : HardwareCpuid;
}

uint32_t GetProcessorCount() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

uint64_t GetProcessAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0)
        return 0;
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set))
            mask |= uint64_t{1} << i;
    return mask;
}

size_t GetLogicalDriveStrings(char* buffer, size_t size) {
    static const char kDrives[] = "/\0"; // "/", NUL, then the closing empty string
    const size_t needed = sizeof kDrives;  // 3 bytes
    if (buffer == nullptr || size < needed)
        return 0;
    std::memcpy(buffer, kDrives, needed);
    return needed;
}

} // namespace Platform
