#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qvprofileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/settings.ini";
    }
    void TearDown() override
    {
        unlink(path.c_str());
        rmdir(folder.c_str());  // fails (and the test below notices) when a stray file is left
    }
    std::string Content()
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string Read(const char* section, const char* key, size_t size = 64)
    {
        std::string buffer(size, 'x');
        size_t n = Platform::Profile::ReadString(path.c_str(), section, key, "dflt", buffer.data(), size);
        EXPECT_EQ(n, strlen(buffer.c_str()));
        return buffer.c_str();
    }
    int Entries()
    {
        int count = 0;
        DIR* dir = opendir(folder.c_str());
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
        return count;
    }

    std::string folder;
    std::string path;
};

} // namespace

TEST_F(ProfileFileTest, WritesThroughATemporaryFileAndReadsBack)
{
    EXPECT_EQ(Read("Settings", "Username"), "dflt");  // no file yet
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "Settings", "Username", "alice", 0600));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Content(), "[Settings]\r\nUsername=alice\r\n");

    // Another key in the section, another section, the first key replaced by any spelling.
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "settings", "LastLanguage", "fr-FR", 0600));
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "Other", "a", "1", 0600));
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "SETTINGS", "USERNAME", "bob", 0600));
    EXPECT_EQ(Content(), "[Settings]\r\nUSERNAME=bob\r\nLastLanguage=fr-FR\r\n[Other]\r\na=1\r\n");
    EXPECT_EQ(Read("settings", "username"), "bob");
    EXPECT_EQ(Read("Other", "a"), "1");
    EXPECT_EQ(Read("Other", "Username"), "dflt");
    EXPECT_EQ(Read("Settings", "LastLanguage", 3), "fr");  // cut to the buffer
    EXPECT_EQ(Entries(), 1);                                // no temporary file left

    // An existing file keeps its own mode.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "Other", "b", "2", 0600));
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ProfileFileTest, ReadsHandWrittenFiles)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "; note\n[ Settings ]\n  Username =  carol  \r\nbroken line\n\n[Next]\nUsername=dave\n";
    }
    EXPECT_EQ(Read("Settings", "Username"), "carol");
    EXPECT_EQ(Read("Next", "Username"), "dave");
    EXPECT_EQ(Read("Settings", "broken line"), "dflt");
    // A failed write (the folder is gone) leaves nothing and reports it.
    std::string missing = folder + "/no/such/settings.ini";
    EXPECT_FALSE(Platform::Profile::WriteString(missing.c_str(), "S", "k", "v", 0600));
}
