#include "engine/archive/hostfile.h"

#include "platform/hostfile/hostfileos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class HostFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hostfile_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    std::string Path(const char* name) const { return (m_root / name).string(); }
    void WriteText(const char* name, const std::string& text) const { std::ofstream(Path(name)) << text; }
    std::string ReadText(const char* name) const {
        std::ifstream in(Path(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_root;
};

TEST_F(HostFileTest, ModesTable) {
    struct Case {
        uint32_t mode;
        bool fileExists;
        bool opens;
        bool canWrite;
        const char* contentAfter; // after writing "X" when writable; null: no file
    };
    const Case cases[] = {
        {0, true, true, true, "Xld"},   {0, false, false, false, nullptr},
        {1, true, true, false, "old"},  {1, false, false, false, nullptr},
        {2, true, true, true, "Xld"},   {2, false, true, true, "X"},
        {3, true, true, true, "X"},     {3, false, true, true, "X"},
        {4, true, false, false, "old"}, {4, false, true, true, "X"},
        {5, true, false, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.fileExists ? " existing" : " missing"));
        const std::string path = Path("mode.bin");
        fs::remove(path);
        if (c.fileExists)
            WriteText("mode.bin", "old");
        HostFile file;
        ASSERT_EQ(file.Open(path.c_str(), c.mode), c.opens);
        EXPECT_EQ(file.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(file.Write("X", 1), c.canWrite);
        }
        EXPECT_TRUE(file.Close());
        EXPECT_TRUE(file.Close()); // closing a closed file
        if (c.contentAfter) {
            EXPECT_EQ(ReadText("mode.bin"), c.contentAfter);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
    }
    HostFile folder;
    EXPECT_FALSE(folder.Open(m_root.c_str(), 1));
}

TEST_F(HostFileTest, ReadsWritesSeeksAndReadsWholeFile) {
    const std::string path = Path("data.bin");
    HostFile file;
    ASSERT_TRUE(file.Open(path.c_str(), HostFile::kReadWriteCreate));
    const uint16_t a = 0x1234;
    const uint32_t b = 0x89abcdefu;
    const uint64_t c = 0x0102030405060708ull;
    EXPECT_TRUE(file.Write16(&a));
    EXPECT_TRUE(file.Write32(&b));
    EXPECT_TRUE(file.Write64(&c));
    EXPECT_TRUE(file.WriteFormatted("<%d:%s>", 42, "ok"));
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(file.Tell(), 14 + 7);

    struct SeekCase {
        int64_t offset;
        uint32_t origin;
        bool ok;
        int64_t position; // after the seek
    };
    const SeekCase seeks[] = {
        {0, HostFile::kFromBeginning, true, 0},
        {2, HostFile::kFromCurrent, true, 2},
        {-3, HostFile::kFromEnd, true, 18},
        {-100, HostFile::kFromCurrent, false, 18},
        {4294967295ll, HostFile::kFromBeginning, true, 4294967295ll}, // a real offset, not a failure
        {5000000000ll, HostFile::kFromBeginning, true, 5000000000ll},
        {0, 3, false, 5000000000ll},
        {-1, HostFile::kFromBeginning, false, 5000000000ll},
    };
    for (const SeekCase& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok);
        EXPECT_EQ(file.Tell(), s.position);
    }

    ASSERT_TRUE(file.Seek(0, HostFile::kFromBeginning));
    uint16_t ra = 0;
    uint32_t rb = 0;
    uint64_t rc = 0;
    EXPECT_TRUE(file.Read16(&ra));
    EXPECT_TRUE(file.Read32(&rb));
    EXPECT_TRUE(file.Read64(&rc));
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(rc, c);
    ASSERT_TRUE(file.Seek(-2, HostFile::kFromEnd));
    EXPECT_FALSE(file.Read32(&rb)); // two bytes short

    BigArray<uint8_t> all;
    ASSERT_TRUE(file.ReadAll(all));
    ASSERT_EQ(all.GetSize(), 21u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.GetData()) + 14, 7), "<42:ok>");
    EXPECT_TRUE(file.Close());

    HostFile closed;
    EXPECT_FALSE(closed.Read32(&rb));
    EXPECT_FALSE(closed.Seek(0, HostFile::kFromBeginning));
}

TEST_F(HostFileTest, WholeFileOperationsAndDataRoot) {
    const std::string a = Path("a.txt"), b = Path("b.txt");
    EXPECT_TRUE(HostFile::CreateEmpty(a.c_str()));
    EXPECT_TRUE(HostFile::Exists(a.c_str()));
    WriteText("a.txt", "alpha");
    WriteText("b.txt", "something longer");
    EXPECT_TRUE(HostFile::Copy(a.c_str(), b.c_str()));
    EXPECT_EQ(ReadText("b.txt"), "alpha");
    EXPECT_FALSE(HostFile::Copy(Path("none").c_str(), b.c_str()));

    HostFile::Status status;
    ASSERT_TRUE(HostFile::GetStatus(b.c_str(), &status));
    EXPECT_EQ(status.size, 5u);
    EXPECT_TRUE(status.isRegular);
    EXPECT_FALSE(HostFile::GetStatus(Path("none").c_str(), &status));

    EXPECT_FALSE(HostFile::Exists("a.txt"));
    const std::string root = m_root.string() + "/";
    std::snprintf(HostFile::GetRootPath(), HostFile::kRootPathSize, "%s", root.c_str());
    EXPECT_TRUE(HostFile::Exists("a.txt"));
    HostFile::GetRootPath()[0] = '\0';

    EXPECT_TRUE(HostFile::Delete(a.c_str()));
    EXPECT_FALSE(HostFile::Delete(a.c_str()));
    EXPECT_FALSE(HostFile::Exists(a.c_str()));
    EXPECT_FALSE(HostFile::IsDriveDirectory('C'));
    EXPECT_EQ(HostFile::GetTimeStamp(), 0u);
}

TEST_F(HostFileTest, CreatePathMakesEveryFolderBeforeASeparator) {
    const std::string path = m_root.string() + "\\one/two\\file.txt";
    EXPECT_EQ(HostFile::CreatePath(path.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(m_root / "one"));
    EXPECT_TRUE(fs::is_directory(m_root / "one" / "two"));
    EXPECT_FALSE(fs::exists(m_root / "one" / "two" / "file.txt"));
    EXPECT_EQ(HostFile::CreatePath(path.c_str()), 1); // existing folders are fine
    EXPECT_TRUE(HostFile::CreateDirectory((m_root / "three").c_str()));
    EXPECT_FALSE(HostFile::CreateDirectory((m_root / "three").c_str()));
}

TEST_F(HostFileTest, FindFirstAndNextMatchThePattern) {
    for (const char* name : {"a.forge", "b.forge", "c.txt", "longername.forge"})
        WriteText(name, "x");
    const std::string pattern = m_root.string() + "\\*.forge";
    char name[64];
    std::set<std::string> found;
    HostFile::SearchHandle search = HostFile::FindFirst(pattern.c_str(), name, sizeof name);
    ASSERT_NE(search, nullptr);
    do
        found.insert(name);
    while (HostFile::FindNext(search, name, sizeof name));
    HostFile::FindClose(search);
    EXPECT_EQ(found, (std::set<std::string>{"a.forge", "b.forge", "longername.forge"}));

    // Names are cut to the buffer and terminated in its last byte.
    char small[5];
    search = HostFile::FindFirst((m_root.string() + "/longer*").c_str(), small, sizeof small);
    ASSERT_NE(search, nullptr);
    EXPECT_STREQ(small, "long");
    EXPECT_FALSE(HostFile::FindNext(search, small, sizeof small));
    HostFile::FindClose(search);

    EXPECT_EQ(HostFile::FindFirst((m_root.string() + "/*.none").c_str(), name, sizeof name), nullptr);
    EXPECT_EQ(HostFile::FindFirst((m_root.string() + "/missing/*").c_str(), name, sizeof name), nullptr);
}

} // namespace
