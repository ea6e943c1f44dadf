#include "platform/file/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace Platform;

class PlatformFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kv_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::string Path(const char* name) const { return m_root + "/" + name; }

    std::string m_root;
};

TEST_F(PlatformFile, WriteSeekReadAndSize) {
    std::string path = Path("a.bin");
    FileHandle f = OpenFile(path.c_str(), kFileRead | kFileWrite | kFileCreate);
    ASSERT_NE(f, kInvalidFile);
    EXPECT_EQ(WriteFile(f, "hello world", 11), 11);
    EXPECT_EQ(GetFileSize(f), 11);
    EXPECT_EQ(SeekFile(f, 6, SeekOrigin::Begin), 6);
    char buffer[16] = {};
    EXPECT_EQ(ReadFile(f, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(ReadFile(f, buffer, 4), 0) << "a read at the end gives 0";
    EXPECT_EQ(SeekFile(f, -5, SeekOrigin::End), 6);
    EXPECT_EQ(SeekFile(f, 1, SeekOrigin::Current), 7);
    EXPECT_EQ(WriteFileAt(f, "W", 1, 6), 1);
    EXPECT_EQ(ReadFileAt(f, buffer, 5, 6), 5);
    EXPECT_EQ(std::string(buffer, 5), "World");
    EXPECT_EQ(SeekFile(f, 0, SeekOrigin::Current), 7) << "positional calls keep the position";
    EXPECT_TRUE(SetFileSize(f, 5));
    EXPECT_EQ(GetFileSize(f), 5);
    EXPECT_TRUE(FlushFile(f));
    EXPECT_EQ(SeekFile(f, -1, SeekOrigin::Begin), -1);
    EXPECT_EQ(GetLastFileError(), FileError::BadParameter);
    EXPECT_TRUE(CloseFile(f));

    FileInfo info{};
    ASSERT_TRUE(GetFileInfo(path.c_str(), &info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_FALSE(info.isReadOnly);
}

TEST_F(PlatformFile, OpenModesAndErrors) {
    std::string path = Path("b.txt");
    struct Case {
        const char* what;
        std::string path;
        uint32_t flags;
        FileError error;
    } cases[] = {
        {"missing file", path, kFileRead, FileError::NotFound},
        {"missing folder", Path("no/b.txt"), kFileWrite | kFileCreate, FileError::PathNotFound},
        {"no access asked", path, kFileCreate, FileError::BadParameter},
        {"a folder", m_root, kFileRead, FileError::IsDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenFile(c.path.c_str(), c.flags), kInvalidFile);
        EXPECT_EQ(GetLastFileError(), c.error);
    }

    FileHandle f = OpenFile(path.c_str(), kFileWrite | kFileCreate);
    ASSERT_NE(f, kInvalidFile);
    WriteFile(f, "abc", 3);
    CloseFile(f);
    EXPECT_EQ(OpenFile(path.c_str(), kFileWrite | kFileCreate | kFileExclusive), kInvalidFile);
    EXPECT_EQ(GetLastFileError(), FileError::AlreadyExists);

    f = OpenFile(path.c_str(), kFileWrite | kFileAppend);
    ASSERT_NE(f, kInvalidFile);
    SeekFile(f, 0, SeekOrigin::Begin);
    WriteFile(f, "d", 1);
    CloseFile(f);
    FileInfo info{};
    ASSERT_TRUE(GetFileInfo(path.c_str(), &info));
    EXPECT_EQ(info.size, 4u) << "append writes at the end";

    f = OpenFile(path.c_str(), kFileWrite | kFileTruncate);
    ASSERT_NE(f, kInvalidFile);
    EXPECT_EQ(GetFileSize(f), 0);
    CloseFile(f);
}

TEST_F(PlatformFile, AttributesTimesAndFolders) {
    std::string file = Path("c.txt");
    FileHandle f = OpenFile(file.c_str(), kFileWrite | kFileCreate);
    ASSERT_NE(f, kInvalidFile);
    CloseFile(f);
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(Path("none").c_str()));
    EXPECT_EQ(GetLastFileError(), FileError::NotFound);

    ASSERT_TRUE(SetFileReadOnly(file.c_str(), true));
    FileInfo info{};
    ASSERT_TRUE(GetFileInfo(file.c_str(), &info));
    EXPECT_TRUE(info.isReadOnly);
    ASSERT_TRUE(SetFileReadOnly(file.c_str(), false));
    ASSERT_TRUE(GetFileInfo(file.c_str(), &info));
    EXPECT_FALSE(info.isReadOnly);
    EXPECT_TRUE(TouchFile(file.c_str()));
    ASSERT_TRUE(GetFileInfo(file.c_str(), &info));
    EXPECT_GT(info.modificationTime, 1500000000);
    EXPECT_FALSE(TouchFile(Path("none").c_str()));

    std::string dir = Path("sub");
    EXPECT_TRUE(CreateDirectory(dir.c_str()));
    EXPECT_FALSE(CreateDirectory(dir.c_str()));
    EXPECT_EQ(GetLastFileError(), FileError::AlreadyExists);
    EXPECT_FALSE(CreateDirectory(Path("x/y").c_str()));
    EXPECT_EQ(GetLastFileError(), FileError::PathNotFound);

    std::string moved = dir + "/d.txt";
    EXPECT_TRUE(CopyFile(file.c_str(), moved.c_str()));
    EXPECT_FALSE(CopyFile(file.c_str(), moved.c_str())) << "copy never overwrites";
    EXPECT_EQ(GetLastFileError(), FileError::AlreadyExists);
    EXPECT_FALSE(MoveFile(file.c_str(), moved.c_str())) << "move never overwrites";
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_TRUE(MoveFile(file.c_str(), (dir + "/e.txt").c_str()));
    EXPECT_FALSE(FileExists(file.c_str()));

    DirectoryList* list = OpenDirectory(dir.c_str());
    ASSERT_NE(list, nullptr);
    std::set<std::string> names;
    DirectoryEntry entry;
    while (ReadDirectory(list, &entry)) {
        if (std::string(entry.name) == "." || std::string(entry.name) == "..")
            EXPECT_TRUE(entry.isDirectory);
        else
            names.insert(entry.name + std::string(entry.isDirectory ? "/" : ""));
    }
    CloseDirectory(list);
    EXPECT_EQ(names, (std::set<std::string>{"d.txt", "e.txt"}));
    EXPECT_EQ(OpenDirectory(Path("none").c_str()), nullptr);

    EXPECT_FALSE(RemoveDirectory(dir.c_str()));
    EXPECT_EQ(GetLastFileError(), FileError::NotEmpty);
    EXPECT_TRUE(DeleteFile(moved.c_str()));
    EXPECT_TRUE(DeleteFile((dir + "/e.txt").c_str()));
    EXPECT_FALSE(DeleteFile(moved.c_str()));
    EXPECT_EQ(GetLastFileError(), FileError::NotFound);
    EXPECT_TRUE(RemoveDirectory(dir.c_str()));
}

} // namespace
