#include "qv/launcher/gamestartsettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv/common/base64.h"
#include "qv/common/commandline.h"

using qv::common::CommandLine;
using qv::common::Str16;
using qv::launcher::GameStartSettings;

namespace {

std::vector<Str16> LauncherWords(std::initializer_list<std::u16string> words)
{
    std::vector<Str16> out;
    out.emplace_back(u"launcher");
    for (const std::u16string& w : words)
        out.emplace_back(w.c_str());
    return out;
}

// Base64 of the UTF-16LE bytes of text (or of raw bytes).
std::u16string LauncherBase64(const std::string& bytes)
{
    std::string out(size_t(qv::common::Base64EncodedLength(int(bytes.size()))), '\0');
    int n = qv::common::Base64Encode(bytes.data(), int(bytes.size()), out.data(), int(out.size()));
    out.resize(size_t(n));
    return std::u16string(out.begin(), out.end());
}

std::string LauncherUtf16Le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

std::u16string LauncherText(const Str16& text)
{
    return std::u16string(text.GetBuffer());
}

} // namespace

TEST(LauncherCommandLine, SwitchRules)
{
    CommandLine line(LauncherWords({u"-sleep", u"-prodid", u"5", u"stray", u"-PRODID", u"7", u"-quicklaunch", u"loose"}));
    EXPECT_TRUE(line.HasArgument("sleep"));
    EXPECT_EQ(line.GetArgument("sleep"), nullptr);
    EXPECT_STREQ(line.GetArgument("prodid"), "5");
    EXPECT_STREQ(line.GetArgument("ProdId"), "5");  // the first of the two, by either spelling
    EXPECT_FALSE(line.HasArgument("stray"));
    // A stray word after a switch without a value becomes its value.
    EXPECT_STREQ(line.GetArgument("quicklaunch"), "loose");
    EXPECT_FALSE(line.HasArgument("launcher"));  // word 0 is the program
    EXPECT_EQ(GameStartSettings(line).GetProductId(), 5);
}

TEST(LauncherCommandLine, GameStartSettingsValues)
{
    const std::u16string path = u"C:\\Spiele\\\u00DCber\\\u30B2\u30FC\u30E0.exe";
    struct Case {
        const char* name;
        std::vector<std::u16string> words;
        int32_t productId;
        std::u16string exe;
        std::u16string args;
        std::u16string folder;
    };
    const Case cases[] = {
        {"nothing", {}, 0, u"", u"", u""},
        {"base64 beyond Latin-1",
         {u"-prodid", u" 12x", u"-gameexe", LauncherBase64(LauncherUtf16Le(path)), u"-gameargs", LauncherBase64(LauncherUtf16Le(u"-w 1")),
          u"-gamewdir", LauncherBase64(LauncherUtf16Le(u"C:\\Spiele"))},
         12, path, u"-w 1", u"C:\\Spiele"},
        // Plain values cannot carry characters above 0xFF: the command line made them spaces.
        {"nob64", {u"-nob64", u"-gameexe", path, u"-prodid", u"abc"}, 0, u"C:\\Spiele\\\u00DCber\\   .exe", u"", u""},
        {"bad base64 gives empty", {u"-gameexe", u"@@@@", u"-gamewdir", u"QQ=A"}, 0, u"", u"", u""},
        {"odd last byte dropped", {u"-gameexe", LauncherBase64(std::string("A\0B", 3))}, 0, u"A", u"", u""},
        {"ends at the first zero", {u"-gameexe", LauncherBase64(std::string("A\0\0\0B\0", 6))}, 0, u"A", u"", u""},
        {"unpadded", {u"-gameargs", u"QQBCAA"}, 0, u"", u"AB", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Str16> words;
        words.emplace_back(u"launcher");
        for (const std::u16string& w : c.words)
            words.emplace_back(w.c_str());
        CommandLine line(words);
        GameStartSettings settings(line);
        EXPECT_EQ(settings.GetProductId(), c.productId);
        EXPECT_EQ(LauncherText(settings.GetGameExe()), c.exe);
        EXPECT_EQ(LauncherText(settings.GetGameArgs()), c.args);
        EXPECT_EQ(LauncherText(settings.GetGameWorkingDirectory()), c.folder);
    }
}
