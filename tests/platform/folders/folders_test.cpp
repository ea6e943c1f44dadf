#include "platform/folders/folders.h"

#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TEST(AppDataFolders, BasesFromTheEnvironmentAndTheirFallbacks) {
    TestSupport::XdgFolders xdg;
    char buffer[Platform::Folders::kMaxPath];
    ASSERT_TRUE(Platform::Folders::GetUserDataFolder(buffer, sizeof(buffer), true));
    EXPECT_EQ(std::string(buffer), xdg.root + "/config");
    EXPECT_TRUE(IsFolder(buffer));
    ASSERT_TRUE(Platform::Folders::GetCommonDataFolder(buffer, sizeof(buffer), true));
    EXPECT_EQ(std::string(buffer), xdg.root + "/common");
    EXPECT_TRUE(IsFolder(buffer));

    // Unset or relative values fall back.
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(Platform::Folders::GetUserDataFolder(buffer, sizeof(buffer), false));
    EXPECT_EQ(std::string(buffer), xdg.root + "/home/.config");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ASSERT_TRUE(Platform::Folders::GetUserDataFolder(buffer, sizeof(buffer), false));
    EXPECT_EQ(std::string(buffer), xdg.root + "/home/.config");
    unsetenv("XDG_CONFIG_DIRS");
    ASSERT_TRUE(Platform::Folders::GetCommonDataFolder(buffer, sizeof(buffer), false));
    EXPECT_EQ(std::string(buffer), "/etc/xdg");
    // A buffer too small is a failure, not a cut path.
    char small[8];
    EXPECT_FALSE(Platform::Folders::GetUserDataFolder(small, sizeof(small), false));
}

TEST(AppDataFolders, FolderTreeCreation) {
    TestSupport::XdgFolders xdg;
    const std::string deep = xdg.root + "/a/b/c";
    EXPECT_TRUE(Platform::Folders::CreateFolderTree(deep.c_str()));
    EXPECT_TRUE(IsFolder(deep));
    EXPECT_TRUE(Platform::Folders::CreateFolderTree(deep.c_str())); // existing: no failure
    // A file in the way cannot become a folder.
    FILE* f = fopen((xdg.root + "/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_FALSE(Platform::Folders::CreateFolderTree((xdg.root + "/file/sub").c_str()));
    char cwd[Platform::Folders::kMaxPath];
    EXPECT_TRUE(Platform::Folders::GetCurrentFolder(cwd, sizeof(cwd)));
    EXPECT_EQ(cwd[0], '/');
}
