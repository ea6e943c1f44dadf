#include "kestle/text/formattemp.h"
#include "kestle/text/hexdump.h"
#include "kestle/thread/debugoutput.h"
#include "kestle/thread/threadlocal.h"
#include "kestle/containers/testmemorylayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts object allocations and deletes from any thread.
class ThreadCountingLayer : public Kestle::MemoryInterface {
public:
    ThreadCountingLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~ThreadCountingLayer() override { Remove(); }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        allocations += kind == Kestle::kKindObject ? 1 : 0;
        return Below()->Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        frees += kind == Kestle::kKindObjectDelete ? 1 : 0;
        Below()->Free(kind, pointer, allocator, line, file);
    }
    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};
};

// Every test leaves the calling thread without a block.
struct ReleaseAtEnd {
    ~ReleaseAtEnd() { System::ReleaseTempBuffers(); }
};

TEST(FormatTemp, SixteenBuffersPerThreadThenTheRingWraps) {
    ReleaseAtEnd release;
    std::vector<const char*> texts;
    for (int i = 0; i < 16; ++i)
        texts.push_back(System::FormatTemp("text %d", i));
    EXPECT_EQ(std::set<const char*>(texts.begin(), texts.end()).size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::string(texts[i]), "text " + std::to_string(i));
    EXPECT_EQ(System::FormatTemp("again"), texts[0]);
    EXPECT_STREQ(texts[0], "again");
    EXPECT_STREQ(texts[1], "text 1");

    char* next = nullptr;
    uint32_t size = 0;
    System::NextTempBuffer(&next, &size);
    EXPECT_EQ(next, texts[1]);
    EXPECT_EQ(size, 2048u);
    EXPECT_NE(System::ThreadLocal::Get(System::kTempBufferWord), 0u);
}

TEST(FormatTemp, LongTextsAreCut) {
    ReleaseAtEnd release;
    const std::string long8(3000, 'a');
    const char* text = System::FormatTemp("%s", long8.c_str());
    EXPECT_EQ(std::strlen(text), 2047u);
    EXPECT_EQ(std::string(text), long8.substr(0, 2047));

    const std::u16string long16(3000, u'w');
    const char16_t* wide = System::FormatTempWide(u"%s", long16.c_str());
    EXPECT_EQ(std::u16string(wide), long16.substr(0, 1023));
}

TEST(FormatTemp, WideConversions) {
    ReleaseAtEnd release;
    struct Case {
        const char16_t* expected;
        const char16_t* text;
    };
    const char16_t name[] = {u'n', 0xE9, u'e', 0x4E2D, 0};
    const Case cases[] = {
        {u"[n\u00E9e\u4E2D]", System::FormatTempWide(u"[%s]", name)},
        {u"[   n\u00E9]", System::FormatTempWide(u"[%5.2s]", name)},
        {u"[\u00E9t\u00E9  ]", System::FormatTempWide(u"[%-5S]", "\xE9t\xE9")},
        {u"[abc|abc]", System::FormatTempWide(u"[%hs|%ls]", "abc", u"abc")},
        {u"[\u4E2D|A|\u00E9]", System::FormatTempWide(u"[%c|%C|%hc]", 0x4E2D, 'A', 0xE9)},
        {u"[-0042|+7|  2a|0X1F|-9]", System::FormatTempWide(u"[%05d|%+d|%4x|%#X|%lld]", -42, 7, 42, 31, -9ll)},
        {u"[3.14|1.500000e+00|  2.5]", System::FormatTempWide(u"[%.2f|%e|%*.*g]", 3.14159, 1.5, 5, 3, 2.5)},
        {u"[100%|%y]", System::FormatTempWide(u"[100%%|%y]")},
        {u"[18446744073709551615|255]", System::FormatTempWide(u"[%zu|%hhu]", ~size_t(0), 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected, c.expected + std::char_traits<char16_t>::length(c.expected)));
        EXPECT_EQ(std::u16string(c.text), std::u16string(c.expected));
    }
}

TEST(FormatTemp, WithoutABlockTextsGoToTheThreadsFallbackBuffer) {
    // A fresh thread whose block allocation is refused.
    const char* first = nullptr;
    const char* second = nullptr;
    std::string firstText;
    bool hadBlock = true;
    {
        TestMemoryLayer layer;
        layer.refuse = 1000;
        std::thread t([&] {
            first = System::FormatTemp("one %d", 1);
            firstText = first;
            second = System::FormatTemp("two");
            hadBlock = System::ThreadLocal::Get(System::kTempBufferWord) != 0;
        });
        t.join();
    }
    EXPECT_EQ(firstText, "one 1");
    EXPECT_EQ(first, second);
    EXPECT_FALSE(hadBlock);
}

TEST(FormatTemp, ThreadsNeverShareBuffersAndTheirBlocksAreReleased) {
    constexpr int kThreads = 3;
    std::vector<std::set<const char*>> seen(kThreads);
    std::vector<int> bad(kThreads, 0);
    std::vector<std::thread> threads;
    std::latch allFormatted(kThreads);
    ThreadCountingLayer layer;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const char* text = System::FormatTemp("%d:%d", t, round);
                seen[t].insert(text);
                if (std::string(text) != std::to_string(t) + ":" + std::to_string(round))
                    ++bad[t];
            }
            // Blocks are kept until every thread has formatted: a released block's
            // memory may serve the next thread.
            allFormatted.arrive_and_wait();
            System::ReleaseTempBuffers();
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(bad[t], 0);
        EXPECT_EQ(seen[t].size(), 16u);
        for (int u = t + 1; u < kThreads; ++u)
            for (const char* p : seen[t])
                EXPECT_EQ(seen[u].count(p), 0u);
    }
    EXPECT_EQ(layer.allocations, kThreads);
    EXPECT_EQ(layer.frees, kThreads);
}

TEST(FormatTemp, StripTrailingNewlines) {
    ReleaseAtEnd release;
    const char* plain = "abc";
    EXPECT_EQ(System::StripTrailingNewlines(plain), plain);
    EXPECT_EQ(System::StripTrailingNewlines(nullptr), nullptr);
    const char* empty = "";
    EXPECT_EQ(System::StripTrailingNewlines(empty), empty);
    const char* two = "abc\n\n";
    const char* stripped = System::StripTrailingNewlines(two);
    EXPECT_NE(stripped, two);
    EXPECT_STREQ(stripped, "abc");
    EXPECT_STREQ(two, "abc\n\n");
    EXPECT_STREQ(System::StripTrailingNewlines("\n"), "");
    EXPECT_STREQ(System::StripTrailingNewlines("a\nb\n"), "a\nb");
    const std::string longText = std::string(3000, 'z') + "\n";
    EXPECT_EQ(std::strlen(System::StripTrailingNewlines(longText.c_str())), 2047u);
}

TEST(FormatHexWord, TenCharactersWithoutNul) {
    char out[12];
    std::memset(out, '#', sizeof out);
    System::FormatHexWord(out, 0xBEEF);
    EXPECT_EQ(std::string(out, 10), "0x0000BEEF");
    EXPECT_EQ(out[10], '#');
    System::FormatHexWord(out, 0xFEDCBA98);
    EXPECT_EQ(std::string(out, 10), "0xFEDCBA98");
}

std::vector<std::string>* g_lines = nullptr;
void Collect(uint32_t level, const char* text) {
    EXPECT_EQ(level, Kestle::kLevelInfo);
    g_lines->push_back(text);
}

std::string Address(uintptr_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(a));
    return text;
}

TEST(HexDump, GoldenLinesForARangeAcrossARow) {
    alignas(16) uint8_t memory[32] = {};
    const uint8_t data[] = {0x41, 0x00, 0x7F, 0xE9, 0x20};
    std::memcpy(memory + 14, data, sizeof data);
    std::vector<std::string> lines;
    g_lines = &lines;
    const Kestle::OutputEntry channel{Collect, 0, 0, Kestle::StandardDispatcher};
    Kestle::HexDump(&channel, memory + 14, 5);
    Kestle::HexDump(&channel, nullptr, 5);
    Kestle::HexDump(&channel, memory, 0);
    g_lines = nullptr;

    const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
    const std::string first = Address(base) + ":" + std::string(44, ' ') + "41 00" + std::string(16, ' ') + "A.\n";
    const std::string second =
        Address(base + 16) + ": 7F E9 20" + std::string(42, ' ') + ".\xE9 " + std::string(13, ' ') + "\n";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], second);
    EXPECT_EQ(lines[0].size(), 77u);
    EXPECT_EQ(lines[1].size(), 77u);
}

TEST(HexDump, FullRowsSpaceAfterTheEighthByte) {
    alignas(16) uint8_t memory[16];
    for (int i = 0; i < 16; ++i)
        memory[i] = static_cast<uint8_t>('a' + i);
    std::vector<std::string> lines;
    g_lines = &lines;
    const Kestle::OutputEntry channel{Collect, 0, 0, Kestle::StandardDispatcher};
    Kestle::HexDump(&channel, memory, 16);
    g_lines = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Address(reinterpret_cast<uintptr_t>(memory)) +
                            ": 61 62 63 64 65 66 67 68  69 6A 6B 6C 6D 6E 6F 70  abcdefghijklmnop\n");
}

TEST(FormatByteSize, Table) {
    struct Case {
        uint64_t count;
        const char* suffix;
        uint32_t width;
        uint32_t capacity;
        const char* expected;
    } cases[] = {
        {1536, " B", 0, 32, "1.5 KB"},
        {1024, "B", 0, 32, "1KB"},
        {1023, nullptr, 0, 32, "1023"},
        {1048575, nullptr, 0, 32, "1023.9K"},
        {0, " B", 0, 32, "0 B"},
        {5ull << 30, "", 6, 32, "     5G"},
        {(1ull << 40) + (1ull << 39), " bytes", 8, 32, "     1.5 Tbytes"},
        {3ull << 50, nullptr, 0, 32, "3P"},
        {1536, " B", 10, 6, "     "},  // the spaces fill the capacity, the rest is cut
        {123456, nullptr, 0, 4, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[32];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(Kestle::FormatByteSize(out, c.capacity, c.count, c.suffix, c.width), out);
        EXPECT_STREQ(out, c.expected);
    }
}

} // namespace
