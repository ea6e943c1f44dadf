#pragma once
// The processor and the machine: CPUID, processor count and masks, virtual-memory
// layout and logical drives.

#include <cstddef>
#include <cstdint>

namespace Platform {

struct CpuidRegisters {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// Runs CPUID with a leaf and a sub-leaf (ecx); false when the leaf is above what the
// processor reports (the registers are then zero).
using CpuidFunction = bool (*)(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out);

bool Cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out);
// The processor's own instruction, whatever is installed.
bool HardwareCpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out);
// Installs a function that answers CPUID in place of the processor (tests feed fixed
// register values); returns the one it replaces. Null restores the processor.
CpuidFunction SetCpuidFunction(CpuidFunction function);

// Processors online.
uint32_t GetProcessorCount();
// Processors this process may run on (bit i = processor i, the first 64).
uint64_t GetProcessAffinityMask();

// Granularity of address-space reservations and the page size.
constexpr uint32_t kAllocationGranularity = 65536;
constexpr uint32_t kPageSize = 4096;
// The range of addresses the application may use.
constexpr uintptr_t kMinimumApplicationAddress = 0x10000;
constexpr uintptr_t kMaximumApplicationAddress = 0x7FFFFFFEFFFF;

// Writes the logical drive roots as NUL-terminated strings followed by one empty
// string ("/\0\0": there is one root). Returns the bytes written, terminators
// included, or 0 (nothing written) when size is too small.
size_t GetLogicalDriveStrings(char* buffer, size_t size);

} // namespace Platform
