#include "qv/launcher/localization.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "qv/common/commandline.h"
#include "qv/launcher/settings.h"

using qv::common::CommandLine;
using qv::common::Str16;
using qv::common::Str8;
using qv::launcher::LocalizationParser;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qvlocXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        qv::launcher::SetSettingsPath((folder + "/settings.ini").c_str());
    }
    void TearDown() override
    {
        qv::launcher::SetSettingsPath(nullptr);
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    void Write(const std::string& relative, const std::string& bytes)
    {
        std::string full = folder + "/" + relative;
        for (size_t slash = full.find('/', folder.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1))
            mkdir(full.substr(0, slash).c_str(), 0755);
        std::ofstream out(full, std::ios::binary);
        out << bytes;
    }
    CommandLine Line(std::initializer_list<const char16_t*> words)
    {
        std::vector<Str16> all{Str16(u"launcher")};
        for (const char16_t* w : words)
            all.emplace_back(w);
        return CommandLine(all);
    }
    static std::u16string Text(LocalizationParser& parser, const char16_t* key)
    {
        return std::u16string(parser.GetText(key));
    }

    std::string folder;
};

} // namespace

TEST_F(LocalizationTest, FileRulesAndProductOverride)
{
    Write("data/default/loc/en-US_loc.txt",
          "\xEF\xBB\xBF"
          "Greeting\tHello  world \r\n"
          "Multi  one\\ntwo\r\n"
          "\r\n"
          "   indented text\n"
          "Bare\n"
          "Twice first\n"
          "Twice second\n"
          "Accent \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n"
          "Broken a\xFF"
          "b\n"
          "Override default\n"
          "Last no line end");
    Write("data/7/loc/en-US_loc.txt", "Override product\n");
    CommandLine line = Line({});
    LocalizationParser parser(line, 7, folder.c_str());
    EXPECT_EQ(Text(parser, u"Greeting"), u"Hello  world");
    EXPECT_EQ(Text(parser, u"Multi"), u"one\ntwo");
    EXPECT_EQ(Text(parser, u"Bare"), u"Bare");
    EXPECT_EQ(Text(parser, u"Twice"), u"second");
    EXPECT_EQ(Text(parser, u"Accent"), u"\u00E9t\u00E9 \u20AC");
    EXPECT_EQ(Text(parser, u"Broken"), u"a\uFFFDb");
    EXPECT_EQ(Text(parser, u"Override"), u"product");
    EXPECT_EQ(Text(parser, u"Last"), u"no line end");
    EXPECT_EQ(Text(parser, u"indented"), u"indented");  // not a key: missing keys show themselves
    const char16_t* missing = parser.GetText(u"Missing.Key");
    EXPECT_EQ(std::u16string(missing), u"Missing.Key");
    EXPECT_EQ(parser.GetText(u"Missing.Key"), missing);  // the same entry from now on
}

TEST_F(LocalizationTest, LongLinesAreReadInPieces)
{
    std::string longText(LocalizationParser::kMaxReadCharacters + 10, 'x');
    Write("data/default/loc/en-US_loc.txt", "Long " + longText + "\nNext y\n");
    CommandLine line = Line({});
    LocalizationParser parser(line, 0, folder.c_str());
    // The first 4095 characters are one line ("Long" and its text), the rest another.
    EXPECT_EQ(Text(parser, u"Long").size(), size_t(LocalizationParser::kMaxReadCharacters - 5));
    EXPECT_EQ(Text(parser, u"xxxxxxxxxxxxxxx"), u"xxxxxxxxxxxxxxx");
    EXPECT_EQ(Text(parser, u"Next"), u"y");
}

TEST(LocalizationBytes, KeysEndAtTheirFirstNul)
{
    const char bytes[] = "\0\0\0\x1c\x1fseco\n\0 orphan\nab\0c text\nok fine\n";
    LocalizationParser::Table table;
    LocalizationParser::ReadBytes(bytes, sizeof(bytes) - 1, table);
    std::vector<std::u16string> keys;
    LocalizationParser::Table::Iterator it(table);
    while (it.Next()) {
        keys.push_back(it.GetKey());
        EXPECT_NE(it.GetValue(), nullptr);
    }
    LocalizationParser::Clear(table);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"ab", u"ok"}));
}

TEST_F(LocalizationTest, LanguageChoiceAndFallback)
{
    Write("data/default/loc/en-US_loc.txt", "Key english\n");
    Write("data/default/loc/fr-FR_loc.txt", "Key francais\n");
    Write("data/3/loc/en-US_loc.txt", "Key english product\n");
    Write("data/3/loc/de-DE_loc.txt", "Key deutsch product\n");

    struct Case {
        const char* name;
        std::vector<const char16_t*> words;
        const char* langFile;  // null: none
        const char* tag;
        const char* loaded;
        std::u16string text;
    };
    const Case cases[] = {
        {"switch", {u"-lng", u"fr-FR"}, "de-DE", "fr-FR", "fr-FR", u"francais"},
        // No default file for the language: English, and the English product file.
        {"missing language", {u"-lng", u"de-DE"}, nullptr, "de-DE", "en-US", u"english product"},
        {"lang.txt", {}, "fr-FR\r\n", "fr-FR", "fr-FR", u"francais"},
        {"lang.txt two letters", {}, "de", "de", "en-US", u"english product"},
        {"lang.txt blank", {}, " \r\n", "en-US", "en-US", u"english product"},
        {"nothing", {}, nullptr, "en-US", "en-US", u"english product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((folder + "/lang.txt").c_str());
        if (c.langFile)
            Write("lang.txt", c.langFile);
        std::vector<Str16> words{Str16(u"launcher")};
        for (const char16_t* w : c.words)
            words.emplace_back(w);
        CommandLine line(words);
        Str8 tag;
        qv::launcher::GetLanguage(line, folder.c_str(), tag);
        EXPECT_STREQ(tag.GetBuffer(), c.tag);
        LocalizationParser parser(line, 3, folder.c_str());
        EXPECT_STREQ(parser.GetLoadedLanguage().GetBuffer(), c.loaded);
        EXPECT_EQ(std::u16string(parser.GetText(u"Key")), c.text);
    }
    // The switch was saved as the last language.
    char saved[16];
    EXPECT_TRUE(qv::launcher::ReadSetting("Settings", "LastLanguage", "", saved, sizeof(saved)));
    EXPECT_STREQ(saved, "de-DE");
    struct stat info;
    ASSERT_EQ(stat((folder + "/settings.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LocalizationLanguageCode, Table)
{
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "en"}, {"fr-FR", "fr"}, {"de", "en"}, {"pt-BR", "pt"}, {"english-US", "en"}, {"", "en"}, {"ko-KR", "ko"},
    };
    for (const auto& [tag, code] : cases) {
        Str8 out;
        qv::launcher::GetLanguageCode(tag, out);
        EXPECT_STREQ(out.GetBuffer(), code) << tag;
    }
}
