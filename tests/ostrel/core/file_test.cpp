#include "ostrel/core/file.h"
#include "ostrel/core/systemerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using Ostrel::File;
using Ostrel::SystemError;

namespace {

struct TempFolder {
    TempFolder() {
        path = std::filesystem::temp_directory_path() / ("ostrel_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string Join(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

} // namespace

TEST(File, WriteReadSeekTruncate) {
    TempFolder folder;
    const std::string path = folder.Join("data.bin");
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(path.c_str(), File::kCreate, true));
    EXPECT_STREQ(file.GetPath(), path.c_str());
    EXPECT_EQ(file.Write("hello world", 11), 11u);
    EXPECT_EQ(file.GetSize(), 11u);
    ASSERT_TRUE(file.Seek(6));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    ASSERT_TRUE(file.Truncate(5));
    EXPECT_EQ(file.GetSize(), 5u);
    ASSERT_TRUE(file.SeekToEnd());
    EXPECT_EQ(file.Write("!", 1), 1u);
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(file.Close()); // a closed file closes without a system call

    ASSERT_TRUE(file.Open(path.c_str(), File::kRead, false));
    std::string all(16, '\0');
    all.resize(file.Read(all.data(), 16));
    EXPECT_EQ(all, "hello!");
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), File::kOpenOrCreate, false));
    EXPECT_EQ(file.GetSize(), 6u); // opened, not emptied
    file.Close();
    ASSERT_TRUE(file.Open(path.c_str(), File::kCreate, false));
    EXPECT_EQ(file.GetSize(), 0u); // always a new empty file
    file.Close();
    EXPECT_TRUE(File::Delete(path.c_str()));
}

TEST(File, FailuresLeaveTheIoErrorAndTheSystemNumber) {
    TempFolder folder;
    const std::string missing = folder.Join("missing.bin");
    File file;
    SystemError::Reset();
    EXPECT_FALSE(file.Open(missing.c_str(), File::kRead, false));
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000017u);
    EXPECT_EQ(SystemError::GetLastErrorExtra(), static_cast<uint32_t>(ENOENT));

    const std::string longPath(File::kMaxPath, 'a');
    SystemError::Reset();
    EXPECT_FALSE(file.Open(longPath.c_str(), File::kCreate, false));
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000017u);
    EXPECT_FALSE(File::Delete(longPath.c_str()));
    EXPECT_FALSE(file.Open(folder.Join("x").c_str(), 0, false)); // no mode bit
    EXPECT_FALSE(File::Delete(missing.c_str()));
    EXPECT_EQ(SystemError::GetLastErrorExtra(), static_cast<uint32_t>(ENOENT));
}

TEST(File, DllSearchListsOnlyDllFiles) {
    TempFolder folder;
    for (const char* name : {"a.dll", "b.dll", "c.txt", "dll", "d.dll.bak"})
        std::ofstream(folder.Join(name)) << "x";
    std::filesystem::create_directory(folder.path / "e.dll");
    const std::string directory = folder.path.string();
    Ostrel::DllSearch* search = Ostrel::FindFirstDLL(directory.c_str());
    ASSERT_NE(search, nullptr);
    std::set<std::string> found;
    do {
        found.insert(Ostrel::GetDLLPath(search));
    } while (Ostrel::FindNextDLL(search));
    EXPECT_EQ(Ostrel::GetDLLPath(search), nullptr);
    EXPECT_FALSE(Ostrel::FindNextDLL(search));
    Ostrel::EndDLLSearch(search);
    EXPECT_EQ(found, (std::set<std::string>{directory + "/a.dll", directory + "/b.dll"}));

    std::filesystem::remove(folder.path / "a.dll");
    std::filesystem::remove(folder.path / "b.dll");
    EXPECT_EQ(Ostrel::FindFirstDLL(directory.c_str()), nullptr);
    EXPECT_FALSE(Ostrel::FindNextDLL(nullptr));
    Ostrel::EndDLLSearch(nullptr);
}
