#include "kestle/file/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct LanguageRow {
    uint32_t code;
    const char* name;
    const char* threeLetters;
    const char* folder;
};

const LanguageRow kRows[] = {
    {0, "None", "", "en\\"},
    {1, "English(US)", "eng", "en\\"},
    {2, "French(France)", "fre", "fr\\"},
    {3, "Spanish(Spain)", "spa", "sp\\"},
    {4, "Polish", "pol", "pl\\"},
    {5, "German", "ger", "de\\"},
    {6, "Chinese(PRC)", "chi", "ch\\"},
    {7, "Hungarian", "hun", "hu\\"},
    {8, "Italian", "ita", "it\\"},
    {9, "Japanese", "jap", "jp\\"},
    {10, "Czech", "cze", "cz\\"},
    {11, "Korean", "kor", "ko\\"},
    {12, "Russian", "rus", "ru\\"},
    {13, "Dutch", "dut", "du\\"},
    {14, "Danish", "dan", "dn\\"},
    {15, "Norwegian", "nor", "nw\\"},
    {16, "Swedish", "swe", "sw\\"},
};

TEST(Language, TablesRoundTripOverEveryCode) {
    static_assert(sizeof(kRows) / sizeof(kRows[0]) == System::kLanguageCount);
    for (const LanguageRow& r : kRows) {
        SCOPED_TRACE(r.code);
        EXPECT_STREQ(System::GetLanguageName(r.code), r.name);
        EXPECT_LT(std::strlen(System::GetLanguageName(r.code)), 16u);
        EXPECT_STREQ(System::GetLanguageCode(r.code), r.threeLetters);
        EXPECT_STREQ(System::GetLanguageFolder(r.code), r.folder);
        // Code 0 has the empty text, which finds code 0 as well.
        EXPECT_EQ(System::FindLanguageCode(System::GetLanguageCode(r.code)), r.code);
    }
}

TEST(Language, LookupsOutsideTheTables) {
    struct Case {
        uint32_t code;
        const char* folder;
    };
    for (const Case& c : {Case{17, "en\\"}, Case{31, "en\\"}, Case{0xFFFFFFFFu, "en\\"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(System::GetLanguageName(c.code), "");
        EXPECT_STREQ(System::GetLanguageCode(c.code), "");
        EXPECT_STREQ(System::GetLanguageFolder(c.code), c.folder);
    }
    struct Find {
        const char* text;
        uint32_t code;
    };
    for (const Find& f : {Find{"ENG", 0}, Find{"swe", 16}, Find{"sw", 0}, Find{"swed", 0},
                          Find{"", 0}, Find{nullptr, 0}, Find{"jap", 9}}) {
        SCOPED_TRACE(f.text ? f.text : "(null)");
        EXPECT_EQ(System::FindLanguageCode(f.text), f.code);
    }
}

TEST(Language, SettingsStartAsEnglishAndKeepWhatIsSet) {
    EXPECT_EQ(System::GetSoundLanguage(), 1u);
    EXPECT_EQ(System::GetTextLanguage(), 1u);
    EXPECT_EQ(System::GetSubtitlesLanguage(), 1u);
    System::SetSoundLanguage(5);
    System::SetTextLanguage(2);
    System::SetSubtitlesLanguage(16);
    EXPECT_EQ(System::GetSoundLanguage(), 5u);
    EXPECT_EQ(System::GetTextLanguage(), 2u);
    EXPECT_EQ(System::GetSubtitlesLanguage(), 16u);
    System::SetSoundLanguage(1);
    System::SetTextLanguage(1);
    System::SetSubtitlesLanguage(1);

    EXPECT_EQ(System::GetCyclingLanguage(), 1u);  // starts above 16
    System::SetCyclingLanguage(16);
    EXPECT_EQ(System::GetCyclingLanguage(), 16u);
    System::SetCyclingLanguage(17);
    EXPECT_EQ(System::GetCyclingLanguage(), 1u);
}

TEST(Language, SetListsItsCodesInIncreasingOrder) {
    System::LanguageSet set;
    set.mask = (1u << 16) | (1u << 2) | (1u << 1) | (1u << 20);
    EXPECT_TRUE(set.Has(2));
    EXPECT_FALSE(set.Has(3));
    EXPECT_TRUE(set.Has(20));
    EXPECT_FALSE(set.Has(40));
    uint32_t codes[17] = {};
    ASSERT_EQ(set.ToList(codes, 17), 3u);  // bit 20 is no language
    EXPECT_EQ(std::vector<uint32_t>(codes, codes + 3), (std::vector<uint32_t>{1, 2, 16}));
    uint32_t one[1] = {};
    EXPECT_EQ(set.ToList(one, 1), 3u);
    EXPECT_EQ(one[0], 1u);
}

TEST(Language, PlatformNames) {
    const char* names[] = {"360", "PC", "PC_DX10", "PS3", "LRB", ""};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(System::GetPlatformName(i), names[i]) << i;
    EXPECT_STREQ(System::kVideoFolder, "videos\\");
}

} // namespace
