// The language configuration: selection rules as one table, the sound list built
// from the text list, and bodies that are cut short or claim more than they hold.

#include "../../app/bootstrapobjectsfixture.h"

#include "kestle/file/language.h"

using BootstrapTest::BodyBytes;
using BootstrapTest::BodyWord;
using BootstrapTest::BodyFloat;
using BootstrapTest::BodyText;
using BootstrapTest::BootstrapObjects;

namespace {

BodyBytes GameConfigBody(std::vector<int32_t> text, std::vector<int32_t> sound, int32_t fallback) {
    BodyBytes b;
    BodyWord(b, uint32_t(text.size()));
    for (int32_t l : text)
        BodyWord(b, uint32_t(l));
    BodyWord(b, uint32_t(sound.size()));
    for (int32_t l : sound)
        BodyWord(b, uint32_t(l));
    BodyWord(b, uint32_t(fallback));
    return b;
}

std::vector<int32_t> Languages(const SmallArray<int32_t>& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i]);
    return out;
}

struct LanguageRow {
    const char* what;
    std::vector<int32_t> text;
    std::vector<int32_t> sound;
    int32_t fallback;
    uint32_t currentText;
    uint32_t currentSound;
    std::vector<int32_t> soundAfter;
    uint32_t textAfter;
    uint32_t soundLanguageAfter;
};

const LanguageRow kLanguageRows[] = {
    {"text {1,2}, sound built from it", {1, 2}, {}, 1, 2, 2, {1, 2}, 2, 2},
    {"sound list follows the fixed order", {5, 1, 12}, {}, 1, 5, 12, {1, 5, 12}, 5, 12},
    {"Polish sound with Russian default picks English", {1, 12, 4}, {1, 12}, 12, 4, 4, {1, 12}, 4, 1},
    {"request 0 takes a supported default", {1, 2}, {1, 2}, 2, 0, 0, {1, 2}, 2, 2},
    {"request 0 with an unsupported default takes 1", {2, 3}, {2, 3}, 5, 0, 0, {2, 3}, 1, 1},
    {"unsupported request falls to the default", {1, 8}, {1, 8}, 8, 5, 5, {1, 8}, 8, 8},
    {"default outside a list gives 1 even when 1 is absent", {2}, {3}, 9, 7, 7, {3}, 1, 1},
    {"empty text list builds no sound list", {}, {}, 1, 2, 2, {}, 1, 1},
};

TEST_F(BootstrapObjects, GameConfigSelectsLanguagesAfterLoading) {
    for (const LanguageRow& row : kLanguageRows) {
        SCOPED_TRACE(row.what);
        System::SetTextLanguage(row.currentText);
        System::SetSubtitlesLanguage(0);
        System::SetSoundLanguage(row.currentSound);
        GameConfig config;
        ASSERT_TRUE(ReadBody(&config, GameConfigBody(row.text, row.sound, row.fallback)));
        EXPECT_EQ(Languages(config.GetSupportedTextLanguages()), row.text);
        EXPECT_EQ(Languages(config.GetSupportedSoundLanguages()), row.soundAfter);
        EXPECT_EQ(config.GetDefaultLanguage(), row.fallback);
        EXPECT_EQ(System::GetTextLanguage(), row.textAfter);
        EXPECT_EQ(System::GetSubtitlesLanguage(), row.textAfter) << "the second text setting follows";
        EXPECT_EQ(System::GetSoundLanguage(), row.soundLanguageAfter);
    }
    GameConfig config;
    EXPECT_FALSE(config.IsTextLanguageSupported(0));
    config.GetSupportedTextLanguages().PushBack(0);
    EXPECT_FALSE(config.IsTextLanguageSupported(0)) << "0 is never supported";
    EXPECT_EQ(config.SelectSoundLanguage(3), 1) << "nothing supported: 1";
    System::SetTextLanguage(1);
    System::SetSubtitlesLanguage(1);
    System::SetSoundLanguage(1);
}

TEST_F(BootstrapObjects, GameConfigRefusesCutAndOvercountedBodies) {
    const BodyBytes good = GameConfigBody({1, 2}, {2}, 2);
    struct Row {
        const char* what;
        BodyBytes body;
    };
    std::vector<Row> rows;
    for (size_t cut = 0; cut < good.size(); ++cut)
        rows.push_back({"cut", BodyBytes(good.begin(), good.begin() + long(cut))});
    rows.push_back({"negative text count", GameConfigBody({}, {}, 1)});
    rows.back().body[0] = 0xFF, rows.back().body[1] = 0xFF, rows.back().body[2] = 0xFF, rows.back().body[3] = 0xFF;
    BodyBytes over = GameConfigBody({1}, {}, 1);
    over[0] = 200; // 200 languages announced, 12 bytes left
    rows.push_back({"text count beyond the bytes left", over});
    BodyBytes huge = GameConfigBody({1}, {}, 1);
    huge[3] = 0x40; // about a billion
    rows.push_back({"huge text count", huge});
    BodyBytes soundOver = GameConfigBody({1}, {1}, 1);
    soundOver[8] = 3;
    rows.push_back({"sound count beyond the bytes left", soundOver});
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << " (" << row.body.size() << " bytes)");
        GameConfig config;
        config.GetSupportedTextLanguages().PushBack(5);
        config.SetDefaultLanguage(5);
        EXPECT_FALSE(ReadBody(&config, row.body));
        EXPECT_EQ(Languages(config.GetSupportedTextLanguages()), std::vector<int32_t>{5}) << "nothing changed";
        EXPECT_TRUE(config.GetSupportedSoundLanguages().IsEmpty());
        EXPECT_EQ(config.GetDefaultLanguage(), 5);
    }
}

TEST_F(BootstrapObjects, GameConfigLoadsAtBootstrapThroughTheDataLoader) {
    EXPECT_EQ(GameConfig::Get(), nullptr);
    GameConfig::LoadAtBootstrap();
    EXPECT_EQ(GameConfig::Get(), nullptr) << "no data: no configuration, and no wait for ever";
    GameConfig::ReleaseAtShutdown();
    const BodyBytes body = GameConfigBody({1, 5}, {}, 1);
    ASSERT_TRUE(DataLoader::Get()->SetObjectData(GameConfig::kObjectID, GameConfig::kClassID, body.data(),
                                                 uint32_t(body.size())));
    GameConfig::LoadAtBootstrap();
    GameConfig* config = GameConfig::Get();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetObjectID(), GameConfig::kObjectID);
    EXPECT_EQ(Languages(config->GetSupportedSoundLanguages()), (std::vector<int32_t>{1, 5}));
    auto* copy = static_cast<GameConfig*>(config->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Languages(copy->GetSupportedTextLanguages()), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(copy->GetDefaultLanguage(), 1);
    Object::Delete(copy);
    GameConfig::ReleaseAtShutdown();
    EXPECT_EQ(GameConfig::Get(), nullptr);
}

} // namespace
