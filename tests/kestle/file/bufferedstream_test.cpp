#include "kestle/file/bufferedstream.h"

#include "filetestsupport.h"
#include "kestle/file/byteswap.h"
#include "kestle/file/diskdevice.h"
#include "kestle/file/filesystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Kestle;
using namespace FileTest;

namespace {

class BufferedStreamTest : public ::testing::Test {
protected:
    BufferedStreamTest() : m_disk(&m_fs, "/\0") {}
    std::string Name(const char* name) const { return m_dir / name; }

    FileSystem m_fs;
    TempFolder m_dir;
    DiskDevice m_disk;
};

// Counts the windows a writing stream hands to its file.
class CountingWriter : public BufferedWriteStream {
public:
    using BufferedWriteStream::BufferedWriteStream;
    void NextWindow() override {
        if (GetWindowSize() - GetBytesLeft() > 0)
            ++flushes;
        BufferedWriteStream::NextWindow();
    }
    int flushes = 0;
};

TEST_F(BufferedStreamTest, WriterFlushesExactlyAtWindowBoundaries) {
    const std::string path = Name("out.bin");
    {
        CountingWriter writer(8, path.c_str(), &m_fs);
        ASSERT_NE(writer.GetFile(), nullptr);
        EXPECT_EQ(writer.Write32(0x44332211u), 4u);
        EXPECT_EQ(writer.flushes, 0);
        EXPECT_EQ(writer.Write32(0x88776655u), 4u); // fills the window exactly
        EXPECT_EQ(writer.flushes, 1);
        EXPECT_EQ(writer.GetBytesLeft(), 8u);        // the next write starts a new window
        EXPECT_EQ(writer.Write16(0xBBAA), 2u);
        EXPECT_EQ(writer.Write64(0x0807060504030201ull), 8u); // crosses the boundary
        EXPECT_EQ(writer.flushes, 2);
        EXPECT_EQ(writer.WriteText(""), 0u);
        EXPECT_EQ(writer.WriteText("xyz"), 3u);
        EXPECT_EQ(writer.WriteWideText(u"Az"), 4u);
        EXPECT_EQ(writer.WriteFill(0xEE, 0), 0u);
        EXPECT_EQ(writer.WriteFill(0xEE, 3), 3u);
        EXPECT_FALSE(writer.HasFailed());
    }
    const std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xAA, 0xBB, 1, 2, 3,
                                           4,    5,    6,    7,    8,    'x',  'y',  'z',  'A',  0,    'z', 0,
                                           0xEE, 0xEE, 0xEE};
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(BufferedStreamTest, ReaderAssemblesAcrossWindowsAndStopsShortAtEnd) {
    const std::vector<uint8_t> bytes = Pattern(23, 5);
    WriteBytes(Name("in.bin"), bytes);
    BufferedReadStream reader(6, Name("in.bin").c_str(), &m_fs);
    ASSERT_NE(reader.GetFile(), nullptr);
    EXPECT_EQ(reader.GetBytesLeft(), 6u); // the first window is read at open

    uint32_t a = 0;
    EXPECT_EQ(reader.Read32(&a), 4u);
    uint32_t b = 0; // 2 bytes left in this window, the rest in the next refill
    EXPECT_EQ(reader.Read32(&b), 4u);
    uint32_t expectedA;
    uint32_t expectedB;
    std::memcpy(&expectedA, bytes.data(), 4);
    std::memcpy(&expectedB, bytes.data() + 4, 4);
    EXPECT_EQ(a, expectedA);
    EXPECT_EQ(b, expectedB);
    EXPECT_EQ(reader.Tell(), 8u);
    EXPECT_EQ(reader.Skip(5), 5u);
    uint8_t c = 0;
    EXPECT_EQ(reader.Read8(&c), 1u);
    EXPECT_EQ(c, bytes[13]);
    EXPECT_FALSE(reader.IsAtEnd());
    uint8_t rest[32] = {};
    EXPECT_EQ(reader.ReadBytes(rest, sizeof rest), 9u); // short count at the end
    EXPECT_EQ(std::vector<uint8_t>(rest, rest + 9), std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    EXPECT_TRUE(reader.IsAtEnd());
    uint64_t past = 0;
    EXPECT_EQ(reader.Read64(&past), 0u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST_F(BufferedStreamTest, AttachOpenAndOwnership) {
    WriteText(Name("a.txt"), "abcdef");
    BufferedReadStream reader(4, nullptr, &m_fs);
    EXPECT_TRUE(reader.IsAtEnd()); // no file
    EXPECT_EQ(reader.Tell(), 0u);

    // A file whose mode lacks a requested bit is refused and nothing changes.
    File* plain = m_fs.OpenFile(Name("a.txt").c_str(), kModeRead);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(reader.Attach(plain, false, 0)); // default mode asks for random access
    EXPECT_EQ(reader.GetFile(), nullptr);
    EXPECT_TRUE(reader.Attach(plain, false, kModeRead));
    char text[3] = {};
    EXPECT_EQ(reader.ReadBytes(text, 2), 2u);
    EXPECT_EQ(std::string(text, 2), "ab");
    // Opening another text leaves a file it does not own open.
    ASSERT_TRUE(reader.Open(Name("a.txt").c_str(), 0));
    EXPECT_TRUE(reader.OwnsFile());
    EXPECT_EQ(m_disk.GetOpenFile(0), plain);
    EXPECT_NE(m_disk.GetOpenFile(1), nullptr);
    EXPECT_TRUE(reader.Open(nullptr, 0)); // only closes the owned one
    EXPECT_EQ(m_disk.GetOpenFile(1), nullptr);
    m_fs.CloseFile(plain);

    // A missing file fails to open; a writing stream makes it.
    EXPECT_FALSE(reader.Open(Name("missing.txt").c_str(), 0));
    BufferedWriteStream writer(16, nullptr, &m_fs);
    ASSERT_TRUE(writer.Open(Name("made/new.txt").c_str(), kModeWrite));
    EXPECT_EQ(writer.WriteText("hello"), 5u);
    writer.Close();
    EXPECT_EQ(ReadText(Name("made/new.txt")), "hello");
}

TEST(ByteSwap, ElementsAndLayouts) {
    struct Case {
        uint32_t size;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {2, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, // unknown size: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> data = c.in;
        SwapBytes(data.data(), c.size, static_cast<uint32_t>(data.size() / (c.size == 3 ? 3 : c.size)), 1);
        EXPECT_EQ(data, c.out);
    }
    // count x count2 elements.
    std::vector<uint8_t> grid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SwapBytes(grid.data(), 2, 3, 2);
    EXPECT_EQ(grid, (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11}));

    // (2, 4) (1, 1) (1, 2) (0, 0): two 32-bit values, one byte skipped, one 16-bit value.
    uint8_t record[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const uint8_t layout[] = {2, 4, 1, 1, 1, 2, 0, 0};
    EXPECT_EQ(SwapLayout(record, layout), 11u);
    const uint8_t expected[11] = {4, 3, 2, 1, 8, 7, 6, 5, 9, 11, 10};
    EXPECT_EQ(std::memcmp(record, expected, 11), 0);

    // A group applied twice, and an unknown kind that stops the walk.
    uint8_t grouped[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t groupLayout[] = {2, 0, 1, 2, 1, 1, 1, 1, 0, 0, 1, 7, 1, 2, 0, 0};
    SwapLayout(grouped, groupLayout);
    const uint8_t groupedExpected[8] = {2, 1, 3, 4, 6, 5, 7, 8};
    EXPECT_EQ(std::memcmp(grouped, groupedExpected, 8), 0);

    uint16_t v16 = 0x1122;
    Swap16(&v16);
    EXPECT_EQ(v16, 0x2211);
    uint32_t v32 = 0x11223344u;
    EXPECT_EQ(Swap32(&v32), 0x44332211u);
    uint64_t v64 = 0x1122334455667788ull;
    EXPECT_EQ(Swap64(&v64), 0x88776655u);
    EXPECT_EQ(v64, 0x8877665544332211ull);
}

} // namespace
