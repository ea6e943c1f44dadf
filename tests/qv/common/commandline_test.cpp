#include "qv/common/commandline.h"
#include "qv/common/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::common;

namespace {

std::vector<Str16> Words(std::initializer_list<const char16_t*> words)
{
    std::vector<Str16> out;
    out.emplace_back(u"game");
    for (const char16_t* w : words)
        out.emplace_back(w);
    return out;
}

} // namespace

TEST(CommandLine, SwitchTable)
{
    struct Lookup {
        const char* name;
        bool present;
        const char* value;  // null: none
    };
    struct Case {
        const char* title;
        std::vector<Str16> words;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"value and no value", Words({u"-a", u"-b", u"x"}), {{"a", true, nullptr}, {"b", true, "x"}}},
        {"dash never a value", Words({u"-a", u"-5"}), {{"a", true, nullptr}, {"5", true, nullptr}}},
        {"last switch", Words({u"-z"}), {{"z", true, nullptr}}},
        {"loose word skipped", Words({u"x", u"-a"}), {{"a", true, nullptr}, {"x", false, nullptr}}},
        {"case-insensitive", Words({u"-NoWatchDog"}), {{"nowatchdog", true, nullptr}}},
        {"first wins", Words({u"-n", u"1", u"-n", u"2"}), {{"n", true, "1"}}},
        {"wide characters become spaces", Words({u"-guid", u"a\u4E00b\u00E9"}), {{"guid", true, "a b\xE9"}}},
        {"absent", Words({}), {{"guid", false, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CommandLine line(c.words);
        for (const Lookup& l : c.lookups) {
            SCOPED_TRACE(l.name);
            EXPECT_EQ(line.HasSwitch(l.name), l.present);
            const char* value = line.GetSwitchValue(l.name);
            if (l.value)
                EXPECT_STREQ(value, l.value);
            else
                EXPECT_EQ(value, nullptr);
        }
    }
}

TEST(CommandLine, TypedValues)
{
    CommandLine line(Words({u"-n", u"abc", u"-f", u"2.5", u"-i", u"17", u"-flag"}));
    int n = 99;
    EXPECT_TRUE(line.GetSwitchInt("n", n));
    EXPECT_EQ(n, 0);
    int i = 0;
    EXPECT_TRUE(line.GetSwitchInt("I", i));
    EXPECT_EQ(i, 17);
    float f = 0;
    EXPECT_TRUE(line.GetSwitchFloat("f", f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    int untouched = 5;
    EXPECT_FALSE(line.GetSwitchInt("flag", untouched));
    EXPECT_FALSE(line.GetSwitchInt("missing", untouched));
    EXPECT_EQ(untouched, 5);
    Str8 s("keep");
    EXPECT_FALSE(line.GetSwitchString("flag", s));
    EXPECT_STREQ(s.GetBuffer(), "keep");
    std::vector<Str8> names;
    line.ListSwitchNames(names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[0].GetBuffer(), "n");
    EXPECT_STREQ(names[3].GetBuffer(), "flag");
}

TEST(CommandLine, MakeLowerKeyAndProcessWords)
{
    ArgumentStruct* key = CommandLine::MakeLowerKey("DumP_Root=xyz", 9);
    EXPECT_STREQ(key->myName, "dump_root");
    EXPECT_EQ(key->myValue, nullptr);
    delete[] key->myName;
    delete key;

    std::vector<Str16> words = CommandLine::ReadProcessWords();
    ASSERT_FALSE(words.empty());
    EXPECT_NE(Str8(words[0].GetBuffer()).Find("test_qv", 0), -1);
    EXPECT_NE(CommandLine::GetInstance(), nullptr);
    EXPECT_EQ(CommandLine::GetInstance(), CommandLine::GetInstance());
}

namespace {

class CommandLineCapture : public LoggerBackend {
public:
    CommandLineCapture() : LoggerBackend(false) {}
    void Flush() override {}
    void Write(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

} // namespace

TEST(CommandLine, LogsTheWholeLineAtDebugAsUtf8)
{
    CommandLineCapture capture;
    Logger* logger = Logger::GetLoggers();
    int level = logger->GetLevel();
    logger->AddBackend(&capture);
    logger->SetLevel(LOG_INFO);
    { CommandLine quiet(Words({u"-a"})); }
    logger->SetLevel(LOG_DEBUG);
    { CommandLine loud(Words({u"-name", u"\u00e9\u4e00"})); }
    logger->SetLevel(level);
    logger->RemoveBackend(&capture);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("argv: game -name \xC3\xA9\xE4\xB8\x80"), std::string::npos) << capture.lines[0];
}
