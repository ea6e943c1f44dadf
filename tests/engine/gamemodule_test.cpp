#include "engine/object/objecttestclasses.h"

#include "engine/object/classmanager.h"
#include "engine/gameclasslist.h"
#include "engine/gamemodule.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/engineclasses.h"
#include "engine/object/objectmodel.h"
#include "engine/object/genericobject.h"
#include "engine/object/initializer.h"
#include "engine/object/metadataitem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr size_t kListEntries = 1742;
constexpr size_t kListEnums = 143;

TEST(GameClassList, MatchesItsSourceTableInOrderAndCount) {
    std::ifstream table(Engine::GameClassList::GetSourceTable());
    ASSERT_TRUE(table) << Engine::GameClassList::GetSourceTable();
    const Engine::GameClassList::Entry* entries = Engine::GameClassList::GetEntries();
    const size_t count = Engine::GameClassList::GetEntryCount();
    size_t row = 0, enums = 0, missing = 0;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, kind, built;
        fields >> name >> kind >> built;
        ASSERT_LT(row, count);
        SCOPED_TRACE(name);
        EXPECT_EQ(name, entries[row].name);
        EXPECT_EQ(kind == "enum", entries[row].isEnum);
        EXPECT_EQ(built != "-", entries[row].built);
        if (!entries[row].built) {
            ASSERT_LT(missing, Engine::GameClassList::GetMissingCount());
            EXPECT_EQ(row, Engine::GameClassList::GetMissing()[missing]);
            ++missing;
        }
        enums += entries[row].isEnum ? 1 : 0;
        ++row;
    }
    EXPECT_EQ(row, count);
    EXPECT_EQ(count, kListEntries);
    EXPECT_EQ(enums, kListEnums);
    EXPECT_EQ(missing, Engine::GameClassList::GetMissingCount());
    EXPECT_STREQ(entries[0].name, "Jx2ActorContextCondition");
    EXPECT_STREQ(entries[count - 1].name, "ePickableType");
    EXPECT_TRUE(entries[count - 1].isEnum);
}

// Reports what the game still lacks; the count falls as classes are built.
TEST(GameClassList, PrintsTheMissingEntries) {
    const Engine::GameClassList::Entry* entries = Engine::GameClassList::GetEntries();
    std::ostringstream out;
    for (size_t i = 0; i < Engine::GameClassList::GetMissingCount(); ++i)
        out << (i ? ", " : "") << entries[Engine::GameClassList::GetMissing()[i]].name;
    std::printf("%zu of %zu game list entries are not built yet: %s\n", Engine::GameClassList::GetMissingCount(),
                Engine::GameClassList::GetEntryCount(), out.str().c_str());
    EXPECT_LE(Engine::GameClassList::GetMissingCount(), Engine::GameClassList::GetEntryCount());
}

class GameModuleTest : public ::testing::Test {
protected:
    void SetUp() override { StartTestObjectModel(); }
    void TearDown() override { StopTestObjectModel(); }
};

TEST_F(GameModuleTest, LifecycleAndFixedAnswers) {
    EXPECT_EQ(GameModule::Get(), nullptr);
    GameModule* module = GameModule::Create();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GameModule::Get(), module);
    EXPECT_EQ(GameModule::Create(), module);

    const uint32_t classesBefore = ClassManager::Get()->GetClassCount();
    module->RegisterClasses();
    size_t builtClasses = 0;
    for (size_t i = 0; i < Engine::GameClassList::GetEntryCount(); ++i) {
        const Engine::GameClassList::Entry& e = Engine::GameClassList::GetEntries()[i];
        builtClasses += (e.built && !e.isEnum) ? 1 : 0;
    }
    EXPECT_EQ(ClassManager::Get()->GetClassCount(), classesBefore + builtClasses);
    for (size_t i = 0; i < Engine::GameClassList::GetEntryCount(); ++i) {
        const Engine::GameClassList::Entry& e = Engine::GameClassList::GetEntries()[i];
        if (!e.built || e.isEnum)
            continue;
        SCOPED_TRACE(e.name);
        // By name: a few game classes carry a fixed id instead of their name's CRC-32.
        bool found = false;
        const auto& map = ClassManager::Get()->GetClassMap();
        for (uint32_t k = 0; k < map.GetSize() && !found; ++k)
            found = std::string(map[k].descriptor->name) == e.name;
        EXPECT_TRUE(found);
    }
    module->RegisterStatecharts();

    EXPECT_TRUE(module->OnBootStrap());
    EXPECT_TRUE(module->OnBootStrapLate());
    EXPECT_EQ(module->GetConstantA(), 0x2569D322u);
    EXPECT_EQ(module->GetConstantB(), 0x3B4A6518u);

    EXPECT_EQ(module->GetAIComponentService(), nullptr);
    module->StartGame();
    EXPECT_NE(module->GetAIComponentService(), nullptr);
    EXPECT_NE(module->GetGameState(), nullptr);
    module->ShutdownGame();
    EXPECT_EQ(module->GetAIComponentService(), nullptr);
    EXPECT_EQ(module->GetGameState(), nullptr);

    GameModule::Destroy(module);
    EXPECT_EQ(GameModule::Get(), nullptr);
}

} // namespace

namespace {

class EngineClassList : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        Engine::RegisterEngineClasses();
        ClassManager::Validate();
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
};

TEST_F(EngineClassList, MetaDataItemRegistersCreatesAndClones) {
    using Engine::Initializer;
    ClassDescriptor* descriptor = ClassManager::FindClass(0x6aba355eu);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor, MetaDataItem::GetStaticClassDescriptor());
    EXPECT_EQ(descriptor->baseClassID, Object::kClassID);
    EXPECT_EQ(descriptor->propertyCount, 0u);
    // The engine list also carries the classes that stand in for missing ones.
    EXPECT_NE(ClassManager::FindClass(GenericObject::kClassID), nullptr);
    EXPECT_NE(ClassManager::FindClass(DynamicPropertiesSet::kClassID), nullptr);

    Object* item = ClassManager::CreateObject(0x6aba355eu, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetClassID(), 0x6aba355eu);
    EXPECT_EQ(item->GetClassDescriptor(), descriptor);

    ASSERT_TRUE(Initializer::PushContext(0, 0));
    Object* copy = item->Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, item);
    EXPECT_EQ(copy->GetClassID(), 0x6aba355eu);
    const Engine::InitializerContext* context = Initializer::GetCurrentContext();
    ASSERT_EQ(context->pairs.GetSize(), 1u);
    EXPECT_EQ(context->pairs[0].source, item);
    EXPECT_EQ(context->pairs[0].copy, copy);
    Initializer::PopContext();
    Object::Delete(copy);
    Object::Delete(item);
}

} // namespace
