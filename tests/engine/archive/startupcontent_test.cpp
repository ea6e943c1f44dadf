// The start-up content file: a golden file is read into the data loader, and every
// cut or corrupted form of it is refused with the loader left as it was.

#include "engine/archive/dataloader.h"
#include "engine/archive/startupcontent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two records: object 3021 of class 0x11223344 with 4 body bytes, object 7 of class
// 0x55 with an empty body.
const std::vector<uint8_t> kGoldenContent = {
    'K', 'V', 'S', 'C', 1, 0, 0, 0, 2, 0, 0, 0,                    // magic, version, count
    0xCD, 0x0B, 0, 0, 0x44, 0x33, 0x22, 0x11, 4, 0, 0, 0, 9, 8, 7, 6, // 3021
    7, 0, 0, 0, 0x55, 0, 0, 0, 0, 0, 0, 0,                          // 7, empty
};

class StartupContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_owns = DataLoader::Get() == nullptr;
        loader = DataLoader::Create();
        loader->Clear();
    }
    void TearDown() override {
        loader->Clear();
        if (m_owns)
            DataLoader::Destroy();
    }
    DataLoader* loader = nullptr;

private:
    bool m_owns = false;
};

TEST_F(StartupContentTest, GoldenFileFillsTheLoader) {
    char error[256] = {};
    ASSERT_TRUE(StartupContent::Parse(kGoldenContent.data(), kGoldenContent.size(), loader, error, sizeof error))
        << error;
    EXPECT_TRUE(loader->HoldsObject(3021));
    EXPECT_EQ(loader->GetObjectClass(3021), 0x11223344u);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(loader->Load(3021, &bytes, &size));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), (std::vector<uint8_t>{9, 8, 7, 6}));
    System::Memory::FreeBlock(bytes);
    EXPECT_TRUE(loader->HoldsObject(7));
    EXPECT_EQ(loader->GetObjectClass(7), 0x55u);
    EXPECT_FALSE(loader->HoldsObject(8));
    EXPECT_EQ(loader->GetObjectClass(8), 0u);
}

TEST_F(StartupContentTest, BadFilesAreRefusedAndChangeNothing) {
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Row> rows;
    for (size_t cut = 0; cut < kGoldenContent.size(); ++cut)
        rows.push_back({"cut", std::vector<uint8_t>(kGoldenContent.begin(), kGoldenContent.begin() + long(cut)), ""});
    auto with = [](size_t at, uint8_t value) {
        std::vector<uint8_t> b = kGoldenContent;
        b[at] = value;
        return b;
    };
    rows.push_back({"magic", with(0, 'X'), "magic"});
    rows.push_back({"version", with(4, 2), "version"});
    rows.push_back({"count beyond the bytes", with(11, 0x10), "cannot fit"});
    rows.push_back({"one record more than held", with(8, 3), "cannot fit"});
    rows.push_back({"body beyond the end", with(20, 0xF0), "past the end"});
    std::vector<uint8_t> noId = with(12, 0);
    noId[13] = 0;
    rows.push_back({"object id 0", noId, "null object or class id"});
    rows.push_back({"class id 0", with(32, 0), "null object or class id"});
    std::vector<uint8_t> twice = with(28, 0xCD);
    twice[29] = 0x0B;
    rows.push_back({"same object twice", twice, "appears twice"});
    std::vector<uint8_t> trailing = kGoldenContent;
    trailing.push_back(0);
    rows.push_back({"bytes after the last record", trailing, "after the last record"});
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << " (" << row.bytes.size() << " bytes)");
        loader->Clear();
        ASSERT_TRUE(loader->SetObjectData(99, 0x99, "abc", 3));
        char error[256] = {};
        EXPECT_FALSE(StartupContent::Parse(row.bytes.data(), row.bytes.size(), loader, error, sizeof error));
        EXPECT_NE(error[0], '\0') << "the reason is given";
        EXPECT_NE(std::string(error).find(row.reason), std::string::npos) << error;
        EXPECT_FALSE(loader->HoldsObject(3021)) << "nothing was stored";
        EXPECT_FALSE(loader->HoldsObject(7));
        EXPECT_TRUE(loader->HoldsObject(99)) << "what was there stays";
    }
}

TEST_F(StartupContentTest, FileIsReadWhole) {
    char path[] = "/tmp/kvstartupXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(kGoldenContent.data(), 1, kGoldenContent.size(), file), kGoldenContent.size());
    std::fclose(file);
    char error[256] = {};
    EXPECT_TRUE(StartupContent::LoadFile(path, loader, error, sizeof error)) << error;
    EXPECT_TRUE(loader->HoldsObject(3021));
    std::remove(path);
    EXPECT_FALSE(StartupContent::LoadFile(path, loader, error, sizeof error));
    EXPECT_NE(std::string(error).find("cannot open"), std::string::npos);
}

} // namespace
