#include "kestle/thread/systeminfo.h"

#include "platform/cpu/cpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A processor described by fixed register values.
struct FakeProcessor {
    const char* vendor;
    uint32_t leaf1Eax;
    uint32_t leaf1Ebx;
    uint32_t leaf1Edx;
    uint32_t highestExtended;
    Platform::CpuidRegisters leaf2;
    Platform::CpuidRegisters ext5;
    Platform::CpuidRegisters ext6;
};

const FakeProcessor* g_fake = nullptr;

bool FakeCpuid(uint32_t leaf, uint32_t, Platform::CpuidRegisters* out) {
    *out = Platform::CpuidRegisters{0, 0, 0, 0};
    const FakeProcessor& p = *g_fake;
    switch (leaf) {
    case 0:
        out->eax = 2;
        std::memcpy(&out->ebx, p.vendor, 4);
        std::memcpy(&out->edx, p.vendor + 4, 4);
        std::memcpy(&out->ecx, p.vendor + 8, 4);
        return true;
    case 1: *out = {p.leaf1Eax, p.leaf1Ebx, 0, p.leaf1Edx}; return true;
    case 2: *out = p.leaf2; return true;
    case 0x80000000u: out->eax = p.highestExtended; return true;
    case 0x80000005u: *out = p.ext5; return p.highestExtended >= leaf;
    case 0x80000006u: *out = p.ext6; return p.highestExtended >= leaf;
    default: return false;
    }
}

TEST(SystemInfo, VendorTable) {
    struct Case {
        const char* text;
        uint32_t code;
    } cases[] = {
        {"AuthenticAMD", 0}, {"AMD ISBETTER", 0}, {"GenuineIntel", 1}, {"Geode By NSC", 2},
        {"UMC UMC UMC ", 3}, {"CyrixInstead", 4}, {"NexGenDriven", 5}, {"CentaurHauls", 6},
        {"RiseRiseRise", 7}, {"GenuineTMx86", 8}, {"TransmetaCPU", 8}, {"SomeOtherCPU", 9},
        {"GenuineIntelX", 9}, {"GenuineInte", 9}, {"", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Kestle::VendorCodeFromString(c.text), c.code);
    }
    EXPECT_EQ(Kestle::VendorCodeFromString(nullptr), 9u);
}

TEST(SystemInfo, CachesFromExtendedLeavesOrDescriptors) {
    struct Case {
        const char* what;
        FakeProcessor cpu;
        uint32_t vendor, family, model, line;
        int32_t l1, l2, l3;
    } cases[] = {
        {"vendor 0, family 15: extended leaves",
         {"AuthenticAMD", 0x00000F48, 0x00000800, 1u << 19, 0x80000008u, {},
          {0, 0, 0x40020140, 0x40020140}, {0, 0, 0x02006140, 0}},
         0, 15, 4, 64, 128, 512, -1},
        {"vendor 0, family 5 model 5: descriptors instead",
         {"AuthenticAMD", 0x00000550, 0, 0, 0x80000008u, {0x00000001, 0, 0, 0x002C3000},
          {0, 0, 0x40000000, 0x40000000}, {0, 0, 0x02000000, 0}},
         0, 5, 5, 0, 64, -1, -1},
        {"vendor 1, family 6: leaf 2 descriptors",
         {"GenuineIntel", 0x000006F0, 0x00000800, 1u << 19, 0x80000008u,
          {0x665B5001, 0, 0, 0x007A7000}, {}, {0, 0, 0x01006040, 0}},
         1, 6, 15, 64, 8, 256, -1},
        {"trace cache only",
         {"GenuineIntel", 0x00000F20, 0, 0, 0x80000004u, {0x00727001, 0x80000000, 0, 0x00000049}, {}, {}},
         1, 15, 2, 0, 32, 4096, -1},
        {"unknown descriptor stops decoding, keeps what was met",
         {"SomeOtherCPU", 0x00000600, 0, 0, 0x80000004u, {0x00992C01, 0x00000022, 0, 0}, {}, {}},
         9, 6, 0, 0, 32, -1, -1},
        {"largest of repeated kinds, level 3",
         {"GenuineIntel", 0x00000630, 0, 0, 0, {0x43417F01, 0x0000D2D0, 0, 0}, {}, {}},
         1, 6, 3, 0, -1, 512, 2048},
        {"vendor 4, family 5 model 4: extended leaves as they read",
         {"CyrixInstead", 0x00000540, 0, 0, 0x80000006u, {0x00000001, 0, 0, 0},
          {0, 0, 0x10000000, 0x10000000}, {}},
         4, 5, 4, 0, 32, 0, -1},
        {"vendor 4, family 5 model 3: no extended leaves, no descriptors",
         {"CyrixInstead", 0x00000530, 0, 0, 0x80000006u, {0x00000001, 0, 0, 0},
          {0, 0, 0x10000000, 0x10000000}, {}},
         4, 5, 3, 0, -1, -1, -1},
    };
    Platform::CpuidFunction previous = Platform::SetCpuidFunction(FakeCpuid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake = &c.cpu;
        Kestle::SystemInfo info;
        info.Build();
        EXPECT_EQ(info.vendor, c.vendor);
        EXPECT_EQ(info.family, c.family);
        EXPECT_EQ(info.model, c.model);
        EXPECT_EQ(info.cacheLineSize, c.line);
        EXPECT_EQ(info.level1CacheKB, c.l1);
        EXPECT_EQ(info.level2CacheKB, c.l2);
        EXPECT_EQ(info.level3CacheKB, c.l3);
    }
    Platform::SetCpuidFunction(previous);
}

TEST(SystemInfo, MachineLayoutAndDrives) {
    const Kestle::SystemInfo* info = Kestle::GetSystemInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, Kestle::GetSystemInfo()) << "one per process";
    EXPECT_EQ(info->processorCount, Platform::GetProcessorCount());
    EXPECT_EQ(info->processorCountCopy, info->processorCount);
    EXPECT_EQ(info->allocationGranularity, 65536u);
    EXPECT_EQ(info->lowestAddress, 0x10000u);
    EXPECT_EQ(info->highestAddress, 0x7FFFFFFEFFFFu);
    EXPECT_EQ(info->applicationRangeSize, 0x7FFFFFFE0000u);
    EXPECT_LE(info->vendor, 9u);
    EXPECT_EQ(std::memcmp(info->drives, "\\\\\0/\0\0", 6), 0);
}

} // namespace
