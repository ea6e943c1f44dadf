#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

namespace {

struct ProfileReadCase {
    const char* name;
    const char* file; // null: no file
    const char* section;
    const char* key;
    const char* text;   // ReadString with the default "dflt"
    uint32_t integer;   // ReadInt with the default 77
};

const ProfileReadCase kProfileReads[] = {
    {"missing file", nullptr, "S", "k", "dflt", 77},
    {"empty file", "", "S", "k", "dflt", 77},
    {"plain", "[S]\nk=12\n", "S", "k", "12", 12},
    {"case of both names", "[Sec]\r\nKey=5\r\n", "sEC", "kEY", "5", 5},
    {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1", 1},
    {"first section wins", "[S]\na=1\n[s]\nk=2\n", "S", "k", "dflt", 77},
    {"minus one", "[S]\nk=-1\n", "S", "k", "-1", 0xFFFFFFFFu},
    {"plus sign", "[S]\nk=+7\n", "S", "k", "+7", 7},
    {"no digits", "[S]\nk=x\n", "S", "k", "x", 0},
    {"empty value", "[S]\nk=\n", "S", "k", "", 0},
    {"digits then text", "[S]\nk=42abc\n", "S", "k", "42abc", 42},
    {"sign alone", "[S]\nk=-\n", "S", "k", "-", 0},
    {"key in another section", "[T]\nk=3\n[S]\n", "S", "k", "dflt", 77},
    {"junk lines kept and skipped", "junk\n[S]\n;c\nnot a pair\nk=9\n", "S", "k", "9", 9},
    {"cut in mid-line", "[S]\nk=12", "S", "k", "12", 12},
    {"cut in a header", "[S]\nk=1\n[T", "T", "k", "dflt", 77},
    {"key before any section", "k=1\n[S]\n", "S", "k", "dflt", 77},
    {"value with equals", "[S]\nk=a=b\n", "S", "k", "a=b", 0},
};

} // namespace

TEST_F(ProfileFileTest, ConformanceTableOfReads)
{
    for (const ProfileReadCase& c : kProfileReads) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        if (c.file) {
            std::ofstream out(path, std::ios::binary);
            out << c.file;
        }
        EXPECT_EQ(Read(c.section, c.key), c.text);
        EXPECT_EQ(Platform::Profile::ReadInt(path.c_str(), c.section, c.key, 77), c.integer);
    }
}

TEST_F(ProfileFileTest, DeleteByNoValueAndCreationOnWrite)
{
    // A delete on a missing file creates nothing.
    EXPECT_TRUE(Platform::Profile::WriteString(path.c_str(), "S", "k", nullptr));
    EXPECT_EQ(Entries(), 0);
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "S", "a", "1"));
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "S", "b", "2"));
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "T", "c", "3"));
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "s", "A", nullptr));
    EXPECT_EQ(Content(), "[S]\r\nb=2\r\n[T]\r\nc=3\r\n");
    EXPECT_EQ(Read("S", "a"), "dflt");
    // Deleting a key that is not there changes nothing.
    EXPECT_TRUE(Platform::Profile::WriteString(path.c_str(), "T", "zz", nullptr));
    EXPECT_EQ(Content(), "[S]\r\nb=2\r\n[T]\r\nc=3\r\n");
    // A write into a repeated section goes to the first one, where reads look.
    {
        std::ofstream out(path, std::ios::binary);
        out << "[S]\nx=1\n[S]\nk=old\n";
    }
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "S", "k", "new"));
    EXPECT_EQ(Read("S", "k"), "new");
    EXPECT_EQ(Content(), "[S]\r\nx=1\r\nk=new\r\n[S]\r\nk=old\r\n");
    EXPECT_EQ(Entries(), 1);
    // A deleted key never reads back from a duplicate line of it.
    {
        std::ofstream out(path, std::ios::binary);
        out << "[a]\nk=1\n[AY\nk=2\nj=3\n";
    }
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "a", "k", nullptr));
    EXPECT_EQ(Read("a", "k"), "dflt");
    EXPECT_EQ(Read("a", "j"), "3");
}

TEST_F(ProfileFileTest, SectionListIsCutToTheBuffer)
{
    char list[32];
    memset(list, 'x', sizeof(list));
    EXPECT_EQ(Platform::Profile::ReadSectionNames(path.c_str(), list, sizeof(list)), 0u);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 0);
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Alpha]\na=1\n[ Beta ]\n[alpha]\n[Gamma]\n";
    }
    EXPECT_EQ(Platform::Profile::ReadSectionNames(path.c_str(), list, sizeof(list)), 17u);
    EXPECT_EQ(std::string(list, 18), std::string("Alpha\0Beta\0Gamma\0\0", 18));
    struct CutCase {
        size_t size;
        size_t result;
        const char* bytes;
        size_t length;
    };
    const CutCase cuts[] = {{18, 17, "Alpha\0Beta\0Gamma\0\0", 18},
                            {17, 15, "Alpha\0Beta\0Gamm\0\0", 17},
                            {9, 7, "Alpha\0B\0\0", 9},
                            {2, 0, "\0\0", 2}};
    for (const CutCase& c : cuts) {
        SCOPED_TRACE(c.size);
        memset(list, 'x', sizeof(list));
        EXPECT_EQ(Platform::Profile::ReadSectionNames(path.c_str(), list, c.size), c.result);
        EXPECT_EQ(std::string(list, c.length), std::string(c.bytes, c.length));
        EXPECT_EQ(list[c.size], 'x'); // nothing written past the buffer
    }
}

TEST_F(ProfileFileTest, FailedRenameKeepsTheOldFile)
{
    ASSERT_TRUE(Platform::Profile::WriteString(path.c_str(), "S", "k", "old"));
    const std::string before = Content();
    Platform::Profile::SetRenameFailureForTests(true);
    EXPECT_FALSE(Platform::Profile::WriteString(path.c_str(), "S", "k", "new"));
    EXPECT_FALSE(Platform::Profile::WriteString(path.c_str(), "S", "k", nullptr));
    Platform::Profile::SetRenameFailureForTests(false);
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(Read("S", "k"), "old");
    EXPECT_EQ(Entries(), 1); // no temporary file left behind
    EXPECT_FALSE(Platform::Profile::WriteString("", "S", "k", "v"));
}
