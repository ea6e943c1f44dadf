#include "kestle/file/stdiofilestream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class StdioFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("kv_stdio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const char* name) const { return (m_dir / name).string(); }
    std::vector<uint8_t> Bytes(const char* name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_dir;
};

TEST_F(StdioFileStreamTest, WritesLittleEndianOrSwappedAndReadsBack) {
    struct Case {
        const char* name;
        bool swap;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"plain", false, {0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA, 0x7F, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                          'x', 'y', 0, 0, 0}},
        {"swapped", true, {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                           'x', 'y', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdioFileStream* out = StdioFileStream::Create(PathOf(c.name).c_str(), true, false);
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(out->IsOpen());
        EXPECT_FALSE(out->IsReading());
        out->SetFlags(c.swap ? SerializationStream::kSwapBytes : 0);
        EXPECT_EQ(out->Write32(0x11223344u), 1u);
        EXPECT_EQ(out->Write16(0xAABB), 1u);
        EXPECT_EQ(out->Write8(0x7F), 1u);
        EXPECT_EQ(out->Write64(0x0102030405060708ull), 1u);
        EXPECT_EQ(out->WriteBytes("xy", 2), 2u);
        out->Skip(3);
        delete out;
        EXPECT_EQ(Bytes(c.name), c.expected);

        StdioFileStream in(PathOf(c.name).c_str(), false, false);
        in.SetFlags(c.swap ? SerializationStream::kSwapBytes : 0);
        EXPECT_TRUE(in.IsReading());
        EXPECT_FALSE(in.IsEmpty());
        uint32_t v32 = 0;
        uint16_t v16 = 0;
        uint8_t v8 = 0;
        uint64_t v64 = 0;
        EXPECT_EQ(in.Read32(&v32), 1u);
        EXPECT_EQ(in.Read16(&v16), 1u);
        EXPECT_EQ(in.Read8(&v8), 1u);
        EXPECT_EQ(in.Read64(&v64), 1u);
        EXPECT_EQ(v32, 0x11223344u);
        EXPECT_EQ(v16, 0xAABB);
        EXPECT_EQ(v8, 0x7F);
        EXPECT_EQ(v64, 0x0102030405060708ull);
        in.Skip(2);
        char rest[8];
        EXPECT_EQ(in.ReadBytes(rest, sizeof(rest)), 3u);
        EXPECT_EQ(in.Read32(&v32), 0u);
    }
}

TEST_F(StdioFileStreamTest, PositionStackFillsInSizes) {
    StdioFileStream out(PathOf("sized").c_str(), true, false);
    out.Write32(0xFFFFFFFFu);
    StreamPosition* start = out.PushPosition();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->position, 4u);
    out.Write32(0x01020304u);
    EXPECT_EQ(out.DistanceFrom(start), 4);
    out.WriteBytes("abcdef", 6);
    StreamPosition* second = out.PushPosition();
    out.SeekTo(start);
    out.Write32(0xCAFEu);
    out.RestorePosition();
    out.Write8(9);
    out.PopPosition(second);
    out.PopPosition(start);
    StreamPosition foreign{0};
    out.PopPosition(&foreign); // not ours: left alone
    out.Close();
    out.Close();
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xCA, 0, 0,
                                           'a',  'b',  'c',  'd',  'e',  'f',  9};
    EXPECT_EQ(Bytes("sized"), expected);

    StdioFileStream in(PathOf("sized").c_str(), false, false);
    StreamValueRecord* record = nullptr;
    EXPECT_EQ(in.ReadValueRecord(&record), record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->value, 0xFFFFFFFFu);
    System::Memory::FreeBlock(record);
    // A record still on the stack is freed with the stream.
    EXPECT_NE(in.PushPosition(), nullptr);
}

TEST_F(StdioFileStreamTest, MissingFileIsHarmless) {
    StdioFileStream in(PathOf("absent").c_str(), false, false);
    EXPECT_FALSE(in.IsOpen());
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_TRUE(in.Open(nullptr, 0));
    uint32_t v = 7;
    uint8_t bytes[4];
    EXPECT_EQ(in.Read32(&v), 0u);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(in.ReadBytes(bytes, 4), 0u);
    EXPECT_EQ(in.Write32(1), 0u);
    EXPECT_EQ(in.WriteBytes(bytes, 4), 0u);
    in.Skip(10);
    EXPECT_EQ(in.PushPosition(), nullptr);
    StreamPosition p{12};
    in.SeekTo(&p);
    in.RestorePosition();
    EXPECT_EQ(in.DistanceFrom(&p), 0);
    EXPECT_EQ(in.Tell(), 0);
    in.Flush();
    in.Close();
    StreamValueRecord* record = nullptr;
    ASSERT_NE(in.ReadValueRecord(&record), nullptr);
    EXPECT_EQ(record->value, 0u);
    System::Memory::FreeBlock(record);
    StreamDescription d;
    d.name[0] = 'x';
    d.size = 5;
    in.Describe(&d);
    EXPECT_EQ(d.name[0], 0);
    EXPECT_EQ(d.size, 0u);
    uint32_t a = 1, b = 1;
    in.GetVersion(&a, &b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
}

TEST_F(StdioFileStreamTest, TemporaryFileLeavesNoName) {
    const std::string path = PathOf("temp.bin");
    StdioFileStream* out = StdioFileStream::Create(path.c_str(), true, true);
    ASSERT_TRUE(out->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(out->IsEmpty());
    out->Write32(5);
    EXPECT_FALSE(out->IsEmpty());
    delete out;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StdioFileStreamTest, BackslashPathsReachTheFile) {
    std::string path = PathOf("sub");
    std::filesystem::create_directories(path);
    path += "\\file.bin";
    StdioFileStream out(path.c_str(), true, false);
    ASSERT_TRUE(out.IsOpen());
    out.Write8(1);
    out.Close();
    EXPECT_TRUE(std::filesystem::exists(m_dir / "sub" / "file.bin"));
}

} // namespace
