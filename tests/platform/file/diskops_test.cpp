#include "platform/file/diskops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace Platform::DiskOps;

class DiskOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("kv_diskops_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string P(const char* name) const { return (m_dir / name).string(); }
    void Make(const char* name, const char* text) { std::ofstream(m_dir / name) << text; }

    std::filesystem::path m_dir;
};

TEST_F(DiskOpsTest, FailureKindsTellMissingFileFromMissingFolder) {
    Make("file", "x");
    std::filesystem::create_directories(P("full"));
    Make("full/inside", "y");
    struct Case {
        const char* label;
        bool (*call)(const std::string&);
        const char* path;
        NativeError expected;
    };
    const Case cases[] = {
        {"open missing", [](const std::string& p) { return Open(p.c_str(), kAccessRead, kOpenExisting, 0) >= 0; },
         "missing", NativeError::FileNotFound},
        {"open under missing folder",
         [](const std::string& p) { return Open(p.c_str(), kAccessRead, kOpenExisting, 0) >= 0; }, "nodir/f",
         NativeError::PathNotFound},
        {"create under missing folder",
         [](const std::string& p) { return Open(p.c_str(), kAccessWrite, kCreateAlways, 0) >= 0; }, "nodir/f",
         NativeError::PathNotFound},
        {"under a file", [](const std::string& p) { return CreateDirectory(p.c_str()); }, "file/sub",
         NativeError::PathNotFound},
        {"folder exists", [](const std::string& p) { return CreateDirectory(p.c_str()); }, "full",
         NativeError::AlreadyExists},
        {"folder not empty", [](const std::string& p) { return RemoveDirectory(p.c_str()); }, "full",
         NativeError::NotEmpty},
        {"open a folder", [](const std::string& p) { return Open(p.c_str(), kAccessRead, kOpenExisting, 0) >= 0; },
         "full", NativeError::AccessDenied},
        {"empty name", [](const std::string&) { return DeleteFile(""); }, "", NativeError::InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(c.call(P(c.path)));
        EXPECT_EQ(GetLastError(), c.expected);
    }
}

TEST_F(DiskOpsTest, CopyAndMoveNeverReplace) {
    Make("a", "alpha");
    Make("b", "beta");
    EXPECT_FALSE(CopyFile(P("a").c_str(), P("b").c_str()));
    EXPECT_EQ(GetLastError(), NativeError::AlreadyExists);
    EXPECT_FALSE(MoveFile(P("a").c_str(), P("b").c_str()));
    EXPECT_EQ(GetLastError(), NativeError::AlreadyExists);
    ASSERT_TRUE(CopyFile(P("a").c_str(), P("c").c_str()));
    ASSERT_TRUE(MoveFile(P("c").c_str(), P("d").c_str()));
    std::ifstream in(P("d"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "alpha");
    EXPECT_FALSE(std::filesystem::exists(P("c")));
    EXPECT_EQ(GetLastError(), NativeError::None);
}

TEST_F(DiskOpsTest, ListingGivesEveryEntry) {
    Make(".dot", "1");
    Make("plain", "2");
    std::filesystem::create_directories(P("sub"));
    Directory* dir = OpenDirectory(m_dir.string().c_str());
    ASSERT_NE(dir, nullptr);
    std::set<std::string> names;
    std::set<std::string> folders;
    char name[256];
    bool isDirectory = false;
    while (ReadDirectory(dir, name, sizeof name, &isDirectory)) {
        names.insert(name);
        if (isDirectory)
            folders.insert(name);
    }
    EXPECT_EQ(GetLastError(), NativeError::None);
    CloseDirectory(dir);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", ".dot", "plain", "sub"}));
    EXPECT_EQ(folders, (std::set<std::string>{".", "..", "sub"}));
}

} // namespace
