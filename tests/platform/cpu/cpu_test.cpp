#include "platform/cpu/cpu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstring>

namespace {

using namespace Platform;

bool FixedCpuid(uint32_t leaf, uint32_t, CpuidRegisters* out) {
    *out = CpuidRegisters{leaf, 1, 2, 3};
    return leaf < 5;
}

TEST(PlatformCpu, CpuidIsInjectable) {
    CpuidRegisters regs{};
    ASSERT_TRUE(Cpuid(0, 0, &regs));
    EXPECT_GE(regs.eax, 1u) << "leaf 0 reports the highest standard leaf";
    char vendor[13] = {};
    std::memcpy(vendor, &regs.ebx, 4);
    std::memcpy(vendor + 4, &regs.edx, 4);
    std::memcpy(vendor + 8, &regs.ecx, 4);
    EXPECT_EQ(std::strlen(vendor), 12u);

    CpuidFunction previous = SetCpuidFunction(FixedCpuid);
    EXPECT_EQ(previous, HardwareCpuid);
    ASSERT_TRUE(Cpuid(4, 0, &regs));
    EXPECT_EQ(regs.eax, 4u);
    EXPECT_EQ(regs.edx, 3u);
    EXPECT_FALSE(Cpuid(9, 0, &regs));
    EXPECT_EQ(SetCpuidFunction(nullptr), FixedCpuid);

    EXPECT_FALSE(Cpuid(0x7FFFFFFF, 0, &regs)) << "a leaf above the highest is refused";
    EXPECT_EQ(regs.eax, 0u);
}

TEST(PlatformCpu, ProcessorsLayoutAndDrives) {
    uint32_t count = GetProcessorCount();
    EXPECT_EQ(count, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    uint64_t mask = GetProcessAffinityMask();
    EXPECT_NE(mask, 0u);
    EXPECT_LE(static_cast<uint32_t>(std::popcount(mask)), count);

    EXPECT_EQ(kAllocationGranularity, 65536u);
    EXPECT_EQ(static_cast<long>(kPageSize), sysconf(_SC_PAGESIZE));
    EXPECT_LT(kMinimumApplicationAddress, kMaximumApplicationAddress);

    char drives[8];
    std::memset(drives, 'x', sizeof drives);
    ASSERT_EQ(GetLogicalDriveStrings(drives, sizeof drives), 3u);
    EXPECT_EQ(std::memcmp(drives, "/\0\0", 3), 0);
    EXPECT_EQ(drives[3], 'x');
    EXPECT_EQ(GetLogicalDriveStrings(drives, 2), 0u);
}

} // namespace
