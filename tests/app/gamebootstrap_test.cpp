// The game bootstrap: its body, name tables, id texts, the find-or-create of start-up
// objects, a start-up without bootstrap data, and the start-up world and mission
// choices; beside it the task-thread count and show-mode tables of the engine start-up.

#include "bootstrapobjectsfixture.h"

#include "app/applicationconfig.h"
#include "app/engineinit.h"
#include "engine/fastload/loading.h"
#include "engine/object/objectmanager.h"
#include "engine/task/taskthreads.h"
#include "game/missions/missionmanager.h"
#include "game/profile/savegamemanager.h"

using BootstrapTest::BodyBytes;
using BootstrapTest::BodyWord;
using BootstrapTest::BodyFloat;
using BootstrapTest::BodyText;
using BootstrapTest::BootstrapObjects;

namespace {

BodyBytes BootstrapBody(uint32_t defaultWorld, const std::vector<std::pair<const char*, uint32_t>>& worlds,
                    const std::vector<std::pair<const char*, uint32_t>>& missions) {
    BodyBytes b;
    b.push_back(0);
    BodyWord(b, defaultWorld);
    BodyWord(b, 0);
    for (const auto* table : {&worlds, &missions}) {
        BodyWord(b, uint32_t(table->size()));
        for (const auto& [name, id] : *table) {
            BodyText(b, name);
            BodyWord(b, id);
            BodyWord(b, 7);
        }
    }
    return b;
}

TEST(GameBootstrapIds, HexadecimalIdsTakeEveryCharacter) {
    struct Row {
        const char* text;
        uint32_t id;
    };
    const Row rows[] = {
        {"0x1B612488", 0x1B612488u}, {"0X1b612488", 0x1B612488u}, {"0xabcDEF", 0xABCDEFu},
        {"ruins0x10", 0x10u},        {"0x", 0u},                   {"", 0u},
        {"0x123456789", 0x23456789u}, {"0xg1", 0x01u},             {"12", 0x12u},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Engine::ParseHexadecimalId(row.text), row.id) << row.text;
    EXPECT_EQ(Engine::ParseHexadecimalId(nullptr), 0u);
}

TEST(EngineStartup, TaskThreadCountIsClampedAsUnsigned) {
    const std::pair<int32_t, uint32_t> rows[] = {{-1, 8}, {0, 1}, {1, 1}, {2, 2}, {7, 7}, {8, 8}, {64, 8}, {-5, 8}};
    for (const auto& [requested, count] : rows)
        EXPECT_EQ(System::ClampTaskThreadCount(requested), count) << requested;
}

TEST(EngineStartup, ShowModeFollowsTheFirstPadsButtons) {
    struct Row {
        bool stick, shoulder;
        uint8_t showBefore, stageBefore, show, stage;
    };
    const Row rows[] = {
        {true, false, 0, 1, 1, 0}, {true, true, 0, 0, 1, 1},  {false, true, 1, 1, 0, 0},
        {false, false, 1, 1, 1, 1}, {false, false, 0, 0, 0, 0},
    };
    const ApplicationConfig saved = g_applicationConfig;
    for (const Row& row : rows) {
        g_applicationConfig.E3 = row.showBefore;
        g_applicationConfig.E3onstage = row.stageBefore;
        Engine::ApplyShowModeButtons(row.stick, row.shoulder);
        EXPECT_EQ(g_applicationConfig.E3, row.show) << row.stick << row.shoulder;
        EXPECT_EQ(g_applicationConfig.E3onstage, row.stage) << row.stick << row.shoulder;
    }
    g_applicationConfig = saved;
}

TEST_F(BootstrapObjects, BootstrapBodyAndNameTables) {
    const BodyBytes body =
        BootstrapBody(0x500, {{"Velmora", 10}, {"ruins", 11}, {"VELMORA", 12}, {"", 13}}, {{"Prologue", 40}});
    GameBootstrap bootstrap;
    ASSERT_TRUE(ReadBody(&bootstrap, body));
    EXPECT_EQ(bootstrap.DefaultWorld.GetObjectID(), 0x500u);
    EXPECT_EQ(bootstrap.DefaultMissionRoot, 0x1B612488u);
    ASSERT_EQ(bootstrap.Worlds.GetSize(), 4u);
    EXPECT_EQ(bootstrap.Worlds[1].Value, 7u);
    EXPECT_EQ(bootstrap.FindWorldId("velmora"), 10u) << "case ignored, the first wins";
    EXPECT_EQ(bootstrap.FindWorldId("RUINS"), 11u);
    EXPECT_EQ(bootstrap.FindWorldId("nowhere"), 0u);
    EXPECT_EQ(bootstrap.FindWorldId(""), 13u) << "an entry without text compares as the empty text";
    EXPECT_STREQ(bootstrap.GetWorldName(11), "ruins");
    EXPECT_STREQ(bootstrap.GetWorldName(13), "");
    EXPECT_STREQ(bootstrap.GetWorldName(99), "Unknown");
    EXPECT_EQ(bootstrap.FindMissionId("PROLOGUE"), 40u);
    EXPECT_STREQ(bootstrap.GetMissionName(40), "Prologue");
    EXPECT_EQ(bootstrap.GetMissionName(41), nullptr);
    GameBootstrap empty;
    EXPECT_STREQ(empty.GetWorldName(10), "Unknown");
    EXPECT_EQ(empty.GetMissionName(40), nullptr);

    auto* copy = static_cast<GameBootstrap*>(bootstrap.Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->DefaultWorld.GetObjectID(), 0x500u);
    EXPECT_EQ(copy->FindMissionId("prologue"), 40u);
    EXPECT_STREQ(copy->GetWorldName(12), "VELMORA");
    Object::Delete(copy);
}

TEST_F(BootstrapObjects, BadBootstrapBodiesChangeNothing) {
    const BodyBytes good = BootstrapBody(0, {{"Velmora", 10}}, {{"Prologue", 40}});
    std::vector<BodyBytes> bad;
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.push_back(BodyBytes(good.begin(), good.begin() + long(cut)));
    BodyBytes negative = BootstrapBody(0, {}, {});
    negative[9] = 0xFF, negative[10] = 0xFF, negative[11] = 0xFF, negative[12] = 0xFF; // world count -1
    bad.push_back(negative);
    BodyBytes over = BootstrapBody(0, {}, {});
    over[5] = 0x40; // 64 held objects in 8 bytes
    bad.push_back(over);
    for (const BodyBytes& body : bad) {
        SCOPED_TRACE(body.size());
        GameBootstrap bootstrap;
        bootstrap.Worlds.PushBack({"kept", 1});
        EXPECT_FALSE(ReadBody(&bootstrap, body));
        ASSERT_EQ(bootstrap.Worlds.GetSize(), 1u);
        EXPECT_STREQ(bootstrap.Worlds[0].Name.CStr(), "kept");
        EXPECT_TRUE(bootstrap.Missions.IsEmpty());
    }
}

TEST_F(BootstrapObjects, LoadFindsOrCreatesAndRefusesUnregisteredClasses) {
    Object* universe = Engine::Init::GameBootstrap::Load(Universe::kObjectID, Universe::kClassID);
    ASSERT_NE(universe, nullptr);
    EXPECT_EQ(universe->GetClassID(), Universe::kClassID);
    EXPECT_EQ(static_cast<ManagedObject*>(universe)->GetObjectID(), Universe::kObjectID);
    EXPECT_EQ(Engine::Init::GameBootstrap::Load(Universe::kObjectID, Universe::kClassID), universe)
        << "the second load returns the registered object";
    EXPECT_EQ(Engine::Init::GameBootstrap::Load(Universe::kObjectID, GameSetting::kClassID), universe)
        << "found by id, whatever class is asked for";
    EXPECT_EQ(Engine::Init::GameBootstrap::Load(4321, Crc32::HashString("NoSuchClass")), nullptr);
    EXPECT_EQ(ObjectManager::Get()->FindObject(4321), nullptr);
    EXPECT_EQ(Engine::Init::GameBootstrap::Load(4322, UniverseComponent::kClassID), nullptr) << "abstract";
    Object* setting = Engine::Init::GameBootstrap::Load(GameSetting::kObjectID, GameSetting::kClassID);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->GetClassID(), GameSetting::kClassID);
    Object::Delete(setting);
    Object::Delete(universe);
}

TEST_F(BootstrapObjects, BootstrapStepLoadsObject2048OrReportsItsAbsence) {
    EXPECT_FALSE(Engine::Init::GameBootstrap::Run()) << "no bootstrap data";
    EXPECT_EQ(Engine::GetGameBootstrap(), nullptr);
    const BodyBytes body = BootstrapBody(0, {{"Velmora", 10}}, {});
    ASSERT_TRUE(DataLoader::Get()->SetObjectData(GameBootstrap::kObjectID, GameBootstrap::kClassID, body.data(),
                                                 uint32_t(body.size())));
    ASSERT_TRUE(Engine::Init::GameBootstrap::Run());
    GameBootstrap* bootstrap = Engine::GetGameBootstrap();
    ASSERT_NE(bootstrap, nullptr);
    EXPECT_EQ(bootstrap->FindWorldId("Velmora"), 10u);
    // A body that names an unregistered class is refused and leaves nothing behind.
    ASSERT_TRUE(DataLoader::Get()->SetObjectData(3333, Crc32::HashString("NoSuchClass"), body.data(), 4));
    EXPECT_EQ(Engine::LoadAndWait(3333, 0), nullptr);
    EXPECT_EQ(ObjectManager::Get()->FindObject(3333), nullptr);
    // A corrupt body likewise.
    ASSERT_TRUE(DataLoader::Get()->SetObjectData(3334, GameBootstrap::kClassID, body.data(), 6));
    EXPECT_EQ(Engine::LoadAndWait(3334, 0), nullptr);
    EXPECT_EQ(ObjectManager::Get()->FindObject(3334), nullptr);
    // Another class than asked for gives nothing.
    EXPECT_EQ(Engine::LoadAndWait(GameBootstrap::kObjectID, GameConfig::kClassID), nullptr);
}

class StartupMissions : public BootstrapObjects {
protected:
    void SetUp() override {
        BootstrapObjects::SetUp();
        m_saved = g_applicationConfig;
        MissionManager::SetInstance(&missions);
        SaveGameManager::SetInstance(&saves);
        bootstrap.Missions.PushBack({"Prologue", 0x40});
        bootstrap.Worlds.PushBack({"Velmora", 0x10});
        Engine::SetGameBootstrap(&bootstrap);
    }
    void TearDown() override {
        Engine::SetGameBootstrap(nullptr);
        MissionManager::SetInstance(nullptr);
        SaveGameManager::SetInstance(nullptr);
        g_applicationConfig = m_saved;
        BootstrapObjects::TearDown();
    }
    MissionManager missions;
    SaveGameManager saves;
    GameBootstrap bootstrap;

private:
    ApplicationConfig m_saved;
};

TEST_F(StartupMissions, MissionRootAndTestMissionChoices) {
    struct Row {
        const char* root;
        const char* test;
        uint8_t disableHistory;
        uint32_t rootID, testID, pending;
    };
    const Row rows[] = {
        {"", "", 0, GameBootstrap::kDefaultMissionRoot, 0, 0},
        {"0x", "", 0, GameBootstrap::kDefaultMissionRoot, 0, 0},
        {"0XaB", "", 0, 0xAB, 0, 0},
        {"prologue", "0x77", 0, 0x40, 0x77, 0},
        {"unknown", "unknown", 0, GameBootstrap::kDefaultMissionRoot, 0, 0},
        {"", "PROLOGUE", 1, GameBootstrap::kDefaultMissionRoot, 0, 0x40},
        {"x0", "", 0, GameBootstrap::kDefaultMissionRoot, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.root << "' '" << row.test << "'");
        MissionManager fresh;
        MissionManager::SetInstance(&fresh);
        std::snprintf(g_applicationConfig.missionroot, sizeof g_applicationConfig.missionroot, "%s", row.root);
        std::snprintf(g_applicationConfig.testmission, sizeof g_applicationConfig.testmission, "%s", row.test);
        g_applicationConfig.disablemissionhistory = row.disableHistory;
        Engine::LoadStartupMissions(&g_applicationConfig);
        EXPECT_EQ(saves.IsMissionHistoryDisabled(), row.disableHistory);
        EXPECT_EQ(fresh.GetMissionRootID(), row.rootID);
        EXPECT_EQ(fresh.GetTestMissionID(), row.testID);
        EXPECT_EQ(fresh.GetPendingMissions().IsEmpty() ? 0u : fresh.GetPendingMissions()[0], row.pending);
        MissionManager::SetInstance(&missions);
    }
}

TEST_F(StartupMissions, DefaultWorldBecomesTheOnlyStartupWorld) {
    g_applicationConfig.startupWorldCount = 0;
    g_applicationConfig.mapmenu = 0;
    Engine::LoadStartupObjects(&g_applicationConfig);
    EXPECT_EQ(g_applicationConfig.startupWorldCount, 0) << "DefaultWorld 0 loads no world";
    bootstrap.DefaultWorld.Acquire(0x10, nullptr);
    Engine::LoadStartupObjects(&g_applicationConfig);
    ASSERT_EQ(g_applicationConfig.startupWorldCount, 1);
    EXPECT_EQ(g_applicationConfig.startupWorlds[0].objectID, 0x10);
    EXPECT_EQ(g_applicationConfig.startupWorlds[0].primary, 1);
    EXPECT_STREQ(g_applicationConfig.startupWorlds[0].name, "");
    bootstrap.DefaultWorld.Release();
}

} // namespace
