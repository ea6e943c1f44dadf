#include "vesk/system/checksum.h"
#include "vesk/system/diagnostics.h"
#include "vesk/system/systeminfo.h"

#include "platform/cpu/cpu.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Vesk;

// Answers CPUID from a table; leaf 2 may answer several times in a row.
struct FakeCpu {
    std::map<uint32_t, Platform::CpuidRegisters> leaves;
    std::vector<Platform::CpuidRegisters> leaf2;
    size_t leaf2Calls = 0;
};
FakeCpu* g_cpu = nullptr;

bool FakeCpuid(uint32_t leaf, uint32_t, Platform::CpuidRegisters* out) {
    if (leaf == 2 && !g_cpu->leaf2.empty()) {
        *out = g_cpu->leaf2[std::min(g_cpu->leaf2Calls++, g_cpu->leaf2.size() - 1)];
        return true;
    }
    auto it = g_cpu->leaves.find(leaf);
    if (it == g_cpu->leaves.end()) {
        *out = {};
        return false;
    }
    *out = it->second;
    return true;
}

Platform::CpuidRegisters Vendor(const char* text) {
    Platform::CpuidRegisters r{};
    r.eax = 2;
    std::memcpy(&r.ebx, text, 4);
    std::memcpy(&r.edx, text + 4, 4);
    std::memcpy(&r.ecx, text + 8, 4);
    return r;
}

struct CpuScope {
    explicit CpuScope(FakeCpu& cpu) {
        g_cpu = &cpu;
        previous = Platform::SetCpuidFunction(FakeCpuid);
    }
    ~CpuScope() { Platform::SetCpuidFunction(previous); }
    Platform::CpuidFunction previous;
};

FakeCpu Machine(const char* vendor, uint32_t family, uint32_t model) {
    FakeCpu cpu;
    cpu.leaves[0] = Vendor(vendor);
    cpu.leaves[1] = {(family << 8) | (model << 4), 8u << 8, 0, 1u << 19};
    cpu.leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    cpu.leaves[0x80000005u] = {0, 0, 32u << 24, 64u << 24};
    cpu.leaves[0x80000006u] = {0, 0, 512u << 16, 0};
    cpu.leaves[2] = {0x0C080001u, 0, 0, 0}; // one call: L1d 16 (0x0C), L1i 16 (0x08)
    return cpu;
}

TEST(SystemInfo, VendorsAndExtendedLeafRefusals) {
    const struct {
        const char* vendor;
        uint32_t family, model;
        int32_t code;
        bool extended;
    } rows[] = {
        {"GenuineIntel", 6, 9, 1, false}, {"GenuineIntel", 15, 2, 1, true}, {"AuthenticAMD", 5, 5, 0, false},
        {"AuthenticAMD", 5, 6, 0, true},  {"AMD ISBETTER", 6, 0, 0, true},  {"CyrixInstead", 6, 4, 4, false},
        {"CyrixInstead", 6, 5, 4, true},  {"CentaurHauls", 5, 7, 6, false}, {"CentaurHauls", 6, 0, 6, true},
        {"TransmetaCPU", 4, 0, 8, false}, {"GenuineTMx86", 5, 0, 8, true},  {"Geode By NSC", 4, 0, 2, true},
        {"UMC UMC UMC ", 4, 0, 3, true},  {"NexGenDriven", 4, 0, 5, true},  {"RiseRiseRise", 4, 0, 7, true},
        {"SomethingNew", 4, 0, 9, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vendor);
        FakeCpu cpu = Machine(row.vendor, row.family, row.model);
        CpuScope scope(cpu);
        SystemInfo info;
        info.Build();
        EXPECT_EQ(info.vendor, row.code);
        EXPECT_EQ(info.family, int32_t(row.family));
        EXPECT_EQ(info.model, int32_t(row.model));
        EXPECT_EQ(info.HasExtendedLeaf(0x80000006u), row.extended);
        // Extended caches when allowed, else the descriptors.
        EXPECT_EQ(info.level1Size, row.extended ? 96 : 32);
        EXPECT_EQ(info.level2Size, row.extended ? 512 : -1);
        EXPECT_EQ(info.cacheLineSize, 64);
        EXPECT_STREQ(info.separator, "\\\\");
        EXPECT_STREQ(info.drives, "/");
        EXPECT_GT(info.processorCount, 0);
        EXPECT_EQ(info.processorCount2, info.processorCount);
        EXPECT_EQ(info.highestAddress - info.lowestAddress, info.addressRange);
    }
}

TEST(SystemInfo, CacheDescriptors) {
    const struct {
        std::vector<uint8_t> bytes; // descriptor bytes after the call count
        bool found;
        int32_t l1, l2, l3;
    } rows[] = {
        {{0x0C, 0x08}, true, 32, -1, -1},
        {{0x0C}, true, 16, -1, -1},
        {{0x70}, true, 12, -1, -1},
        {{0x70, 0x0A}, true, 8, -1, -1},
        {{0x06, 0x43, 0x22}, true, 8, 512, 512},
        {{0x44, 0x41, 0x00, 0x8D}, true, -1, 1024, 3096},
        {{0x40}, true, -1, 0, -1},
        {{0x01, 0x5B, 0x29, 0x8A}, true, -1, -1, 8192},
        {{0x0C, 0x2C}, false, 7, 7, 7},
    };
    for (const auto& row : rows) {
        FakeCpu cpu = Machine("GenuineIntel", 6, 0);
        uint8_t b[16] = {1};
        for (size_t i = 0; i < row.bytes.size(); ++i)
            b[1 + i] = row.bytes[i];
        Platform::CpuidRegisters r;
        std::memcpy(&r, b, 16);
        cpu.leaves[2] = r;
        CpuScope scope(cpu);
        SystemInfo info;
        info.level1Size = info.level2Size = info.level3Size = 7;
        EXPECT_EQ(info.ReadDescriptorCaches(), row.found);
        EXPECT_EQ(info.level1Size, row.l1);
        EXPECT_EQ(info.level2Size, row.l2);
        EXPECT_EQ(info.level3Size, row.l3);
    }
    // The low byte of EAX asks for more calls; the validity bit 31 is ignored.
    FakeCpu cpu = Machine("GenuineIntel", 6, 0);
    cpu.leaf2 = {{0x00000002u, 0x80000043u, 0, 0}, {0x00000002u, 0x00000023u, 0, 0}};
    CpuScope scope(cpu);
    SystemInfo info;
    EXPECT_TRUE(info.ReadDescriptorCaches());
    EXPECT_EQ(cpu.leaf2Calls, 2u);
    EXPECT_EQ(info.level2Size, 512);
    EXPECT_EQ(info.level3Size, 1024);
}

TEST(SystemInfo, LineSizeNeedsTheFlag) {
    FakeCpu cpu = Machine("GenuineIntel", 6, 0);
    cpu.leaves[1].edx = 0;
    CpuScope scope(cpu);
    SystemInfo info;
    EXPECT_FALSE(info.ReadLineSize());
    EXPECT_EQ(info.cacheLineSize, 0);
}

TEST(SystemInfo, BuiltOnceForEveryThread) {
    const SystemInfo* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &SystemInfo::Get(); });
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(SystemInfo::Get().processorCount, SystemInfo::ProcessorCount());
}

std::string g_console;
std::string g_debugger;
int g_breaks = 0;

struct DiagnosticsScope {
    DiagnosticsScope() {
        g_console.clear();
        g_debugger.clear();
        g_breaks = 0;
        console = VeskSystem::SetConsoleSink([](const char* t) { g_console += t; });
        debug = VeskSystem::SetDebugSink([](const char* t) { g_debugger += t; });
        breaker = VeskSystem::SetBreakFunction([] { ++g_breaks; });
    }
    ~DiagnosticsScope() {
        VeskSystem::SetConsoleSink(console);
        VeskSystem::SetDebugSink(debug);
        VeskSystem::SetBreakFunction(breaker);
        VeskSystem::SetAssertHandler(nullptr, false);
        VeskSystem::EnableAsserts(1);
        VeskSystem::SetLastErrorCode(0);
    }
    TextSink console, debug;
    VeskSystem::BreakFunction breaker;
};

int32_t HandlerH(const char*, const char*, const char*, uint32_t) { return 11; }
int32_t HandlerG(const char*, const char*, const char*, uint32_t) { return 22; }

TEST(Diagnostics, AssertHandlersAndTheDefaultMessage) {
    DiagnosticsScope scope;
    EXPECT_EQ(VeskSystem::SetAssertHandler(HandlerH, true), &VeskSystem::DefaultAssertHandler);
    EXPECT_EQ(VeskSystem::SetAssertHandler(HandlerG, true), &HandlerH);
    EXPECT_EQ(VeskSystem::Assert("a", "b", "c", 1), 11);
    EXPECT_EQ(VeskSystem::SetAssertHandler(HandlerG, false), &HandlerH);
    EXPECT_EQ(VeskSystem::Assert("a", "b", "c", 1), 22);
    EXPECT_EQ(VeskSystem::SetAssertHandler(nullptr, false), &HandlerG);

    EXPECT_EQ(VeskSystem::Assert("x > 0", "bad", "movie", 12), 0);
    EXPECT_EQ(g_console, "\n\nmovie(12) : ASSERT FAILURE: x > 0(bad)\n");
    EXPECT_EQ(g_debugger, g_console); // debug mode 2 by default
    EXPECT_EQ(g_breaks, 1);

    g_console.clear();
    VeskSystem::EnableAsserts(0x100); // only the low byte counts
    EXPECT_FALSE(VeskSystem::AssertsEnabled());
    VeskSystem::Assert("x", "y", "z", 1);
    EXPECT_EQ(g_console, "");
    EXPECT_EQ(g_breaks, 1);

    VeskSystem::EnableAsserts(1);
    const std::string longText(600, 'm');
    VeskSystem::Assert("c", longText.c_str(), "f", 1);
    EXPECT_EQ(g_console.size(), 511u);
}

TEST(Diagnostics, OutputModesErrorNamesAndVersion) {
    DiagnosticsScope scope;
    VeskSystem::ConsoleOutput("console");
    VeskSystem::DebugOutput("debug");
    EXPECT_EQ(g_console, "");
    EXPECT_EQ(g_debugger, "debug");
    DebugSettings* settings = VeskSystem::GetDebugSettings();
    EXPECT_EQ(settings->debugOutputMode, 2);
    EXPECT_EQ(settings->consoleOutputMode, 1);
    settings->consoleOutputMode = 2;
    settings->debugOutputMode = 0;
    VeskSystem::ConsoleOutput("console");
    VeskSystem::ConsoleOutput(nullptr);
    VeskSystem::DebugOutput("more");
    EXPECT_EQ(g_console, "console");
    EXPECT_EQ(g_debugger, "debug");
    settings->consoleOutputMode = 1;
    settings->debugOutputMode = 2;

    EXPECT_STREQ(VeskSystem::ErrorName(0), "Ok");
    EXPECT_STREQ(VeskSystem::ErrorName(7), "FileNotFound");
    EXPECT_STREQ(VeskSystem::ErrorName(26), "SharingViolation");
    EXPECT_STREQ(VeskSystem::ErrorName(27), "Unknown");
    EXPECT_STREQ(VeskSystem::ErrorName(99), "Unknown");
    EXPECT_STREQ(VeskSystem::ErrorName(0xFFFFFFFFu), "Unknown");
    VeskSystem::SetLastErrorCode(5);
    EXPECT_EQ(VeskSystem::GetLastErrorCode(), 5u);
    EXPECT_STREQ(VeskSystem::ErrorName(28), "NotFound");
    EXPECT_STREQ(VeskSystem::GetVersion(), "3.14.01");
}

TEST(Checksums, CrcVectorsAndTables) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Text("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    uint32_t table[256];
    MakeCrcTable(0x04C11DB7u, table);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    EXPECT_EQ(std::memcmp(table, StandardCrcTable(), sizeof table), 0);
    EXPECT_EQ(Crc32WithTable("123456789", 9, table), 0xCBF43926u);
    // Another polynomial (CRC-32C): the well-known check value.
    MakeCrcTable(0x1EDC6F41u, table);
    EXPECT_EQ(Crc32WithTable("123456789", 9, table), 0xE3069283u);
    // Slicing gives the byte loop's result at every length and alignment.
    std::vector<uint8_t> data(300);
    std::mt19937 random(1);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    for (size_t start = 0; start < 9; ++start)
        for (size_t len = 0; len + start <= data.size(); len += 13) {
            ASSERT_EQ(Crc32(data.data() + start, len), Crc32WithTable(data.data() + start, len, StandardCrcTable()));
            ASSERT_EQ(Crc32(data.data() + start, len), crc32(0, data.data() + start, uInt(len)));
        }
}

// lookup2 reference: the published routine, byte by byte.
uint32_t ReferenceLookup2(const uint8_t* k, uint32_t length) {
    uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = 0, len = length;
#define MIX(a, b, c)                                                                                               \
    {                                                                                                              \
        a -= b; a -= c; a ^= (c >> 13); b -= c; b -= a; b ^= (a << 8); c -= a; c -= b; c ^= (b >> 13);             \
        a -= b; a -= c; a ^= (c >> 12); b -= c; b -= a; b ^= (a << 16); c -= a; c -= b; c ^= (b >> 5);             \
        a -= b; a -= c; a ^= (c >> 3); b -= c; b -= a; b ^= (a << 10); c -= a; c -= b; c ^= (b >> 15);             \
    }
    while (len >= 12) {
        a += k[0] + (uint32_t(k[1]) << 8) + (uint32_t(k[2]) << 16) + (uint32_t(k[3]) << 24);
        b += k[4] + (uint32_t(k[5]) << 8) + (uint32_t(k[6]) << 16) + (uint32_t(k[7]) << 24);
        c += k[8] + (uint32_t(k[9]) << 8) + (uint32_t(k[10]) << 16) + (uint32_t(k[11]) << 24);
        MIX(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    switch (len) {
    case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0];
    }
    MIX(a, b, c);
#undef MIX
    return c;
}

TEST(Checksums, HashesAndBuckets) {
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 1);
    for (uint32_t len = 0; len <= 40; ++len)
        ASSERT_EQ(JenkinsHash(data.data(), len), ReferenceLookup2(data.data(), len)) << len;
    EXPECT_EQ(FastHash(nullptr, 0), 0u);
    // Hand-worked: one byte 'a' (97): h = 1 + 97 = 98; 98 ^ (98 << 10) = 100450;
    // + (100450 >> 1) = 150675; then the final mixing.
    uint32_t h = 150675;
    h ^= h << 3; h += h >> 5; h ^= h << 2; h += h >> 15; h ^= h << 10;
    EXPECT_EQ(FastHash("a", 1), h);
    EXPECT_NE(FastHash("abcd", 4), FastHash("abce", 4));
    EXPECT_NE(FastHash("abc", 3), FastHash("abd", 3));
    EXPECT_EQ(StringHash("a", 37), 23u);
    EXPECT_EQ(StringHash("\xFF", 37), 6u);
    EXPECT_EQ(StringHash("", 37), 0u);
    DiagnosticsScope scope;
    VeskSystem::EnableAsserts(0);
    EXPECT_EQ(StringHash("abc", 0), 0u);
}

} // namespace
