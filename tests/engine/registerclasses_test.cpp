// The start-up step "RegisterClasses": the class lists, the class tree's
// ordering keys and the statechart lists in their fixed order.

#include "ai/aicomponent.h"
#include "engine/component/component.h"
#include "engine/gamemodule.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/physic/physiccomponent.h"
#include "engine/registerclasses.h"
#include "engine/statechart/registeredstatecharts.h"
#include "engine/statechart/sctimer.h"
#include "engine/statechart/statechartinterfaces.h"
#include "engine/statechart/statechartmanager.h"
#include "engine/statechart/systemstatechart1.h"
#include "engine/statechart/systemstatechart2.h"
#include "engine/statechart/systemstatechart3.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

namespace Lists = Engine::Init::Statechart::RegisteredStatecharts;

class RegisterClassesStep : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        StatechartManager::Create();
    }
    void TearDown() override {
        Engine::StatechartInterfaces::ResetAll();
        ScTimer::UnregisterStatechart();
        SystemStatechart1::Unregister();
        SystemStatechart2::Unregister();
        SystemStatechart3::Unregister();
        StatechartManager::Destroy();
        if (GameModule::Get())
            GameModule::Destroy(GameModule::Get());
        Engine::ObjectModel::ShutDown();
    }

    // Registered descriptions by name, in registration order.
    static std::vector<std::string> DescNames() {
        std::map<uint32_t, std::string> names = {
            {SystemStatechart1::kDescId, "SystemStatechart1"},
            {SystemStatechart2::kDescId, "SystemStatechart2"},
            {SystemStatechart3::kDescId, "SystemStatechart3"},
            {ScTimer::kClassID, "ScTimer"},
        };
        for (uint32_t i = 0; i < Engine::StatechartInterfaces::GetInterfaceCount(); ++i)
            names[Engine::StatechartInterfaces::GetInterfaces()[i].nameHash] =
                Engine::StatechartInterfaces::GetInterfaces()[i].name;
        std::vector<std::string> out;
        for (const StatechartDesc* desc : StatechartManager::Get()->StatechartDescs)
            out.push_back(names.count(desc->Id) ? names[desc->Id] : "?");
        return out;
    }
};

TEST(EngineStatechartList, ThirtyTwoEntriesInAscendingCaseInsensitiveOrder) {
    const char* const golden[] = {
        "AbstractCharacterAI",       "AbstractDeathHandler",        "AbstractGameplayCoordinatorLogic",
        "AbstractGroupAI",           "AbstractObjectAI",            "CSrvGroupMember",
        "ESrvEntityAccess",          "GcLSrvAbort",                 "GcLSrvAIRelease",
        "GcLSrvReleaseDeadBody",     "GcLSrvReleaseToCrowd",        "GcLSrvShutdown",
        "IAbstractCharacterAI",      "IAbstractEntityAI",           "IAbstractGroupAI",
        "IAbstractObjectAI",         "IAIDebugDisplay",             "IAIUpdatable",
        "ICSrvGroupMember",          "ICSrvNavigationEngineAccess", "IESrvEntityAccess",
        "IGameplayCoordinatorLogic", "IGameplayCoordinatorService", "IGcLSrvAIRelease",
        "IGcLSrvReleaseDeadBody",    "IGcLSrvReleaseToCrowd",       "IOLAbstract",
        "IOLNavigationObject",       "IReferencingClient",          "ISpawningClient",
        "ScTimer",                   "WhiteRoomManagerStatechart",
    };
    ASSERT_EQ(Lists::GetEngineListCount(), 32u);
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_STREQ(Lists::GetEngineListName(i), golden[i]);
        if (i > 0) {
            EXPECT_LT(strcasecmp(golden[i - 1], golden[i]), 0) << golden[i];
        }
    }
    EXPECT_EQ(Lists::GetEngineListName(32), nullptr);
    // The interface entries are the catalogue, in its order.
    for (uint32_t i = 0; i < Engine::StatechartInterfaces::GetInterfaceCount(); ++i)
        EXPECT_STREQ(Lists::GetEngineListName(12 + i), Engine::StatechartInterfaces::GetInterfaces()[i].name);
}

TEST_F(RegisterClassesStep, ListsRunInOrderAndNumberTheClassTreeBeforeTheIds) {
    GameModule::Create();
    Engine::Init::RegisterClasses();
    ASSERT_TRUE(ClassManager::Get()->IsValidated());

    // The statechart lists: the system list, then the engine list, whose
    // pending classes register the interfaces they include first.
    const std::vector<std::string> golden = {
        "SystemStatechart1",     "SystemStatechart2",      "SystemStatechart3",
        "IAIUpdatable",          "IAIDebugDisplay",        "IAbstractEntityAI",
        "IAbstractCharacterAI",  "ISpawningClient",        "IGameplayCoordinatorLogic",
        "IReferencingClient",    "IAbstractGroupAI",       "IAbstractObjectAI",
        "ICSrvGroupMember",      "IESrvEntityAccess",      "IGameplayCoordinatorService",
        "IGcLSrvAIRelease",      "IGcLSrvReleaseToCrowd",  "IGcLSrvReleaseDeadBody",
        "ICSrvNavigationEngineAccess", "IOLAbstract",      "IOLNavigationObject",
        "ScTimer",
    };
    EXPECT_EQ(DescNames(), golden);

    // Every class was numbered before the first statechart id was drawn from
    // the shared counter.
    int16_t highest = 0;
    for (const auto& pair : ClassManager::Get()->GetClassMap())
        highest = std::max({highest, pair.descriptor->treeEntry, pair.descriptor->treeExit});
    EXPECT_GT(IAIUpdatable::Event_13f64eb8, uint32_t(highest));
    EXPECT_NE(ClassManager::FindClass(ScTimer::kClassID), nullptr);

    // The keyed components follow every other subclass of Component, in key order.
    const ClassDescriptor* component = Component::GetStaticClassDescriptor();
    const ClassDescriptor* physic = PhysicComponent::GetStaticClassDescriptor();
    const ClassDescriptor* ai = AIComponent::GetStaticClassDescriptor();
    ASSERT_EQ(physic->baseDescriptor, component);
    ASSERT_EQ(ai->baseDescriptor, component);
    EXPECT_LT(physic->treeExit, ai->treeEntry);
    EXPECT_EQ(ai->treeExit + 1, component->treeExit);
    int unkeyed = 0;
    for (const auto& pair : ClassManager::Get()->GetClassMap()) {
        const ClassDescriptor* d = pair.descriptor;
        if (d->baseDescriptor != component || d == physic || d == ai)
            continue;
        ++unkeyed;
        EXPECT_LT(d->treeExit, physic->treeEntry) << d->name;
    }
    EXPECT_GT(unkeyed, 0);

    // Class indices follow registration order; the second registrations of
    // the keyed components kept theirs.
    std::vector<uint32_t> indices;
    for (const auto& pair : ClassManager::Get()->GetClassMap())
        indices.push_back(pair.descriptor->classIndex);
    std::sort(indices.begin(), indices.end());
    for (uint32_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i);

    // Running the statechart lists again registers nothing more.
    const size_t descs = StatechartManager::Get()->StatechartDescs.GetSize();
    Lists::System();
    Lists::Engine();
    EXPECT_EQ(StatechartManager::Get()->StatechartDescs.GetSize(), descs);
}

TEST_F(RegisterClassesStep, WithoutAGameModuleTheGameStepsAreSkipped) {
    Engine::Init::RegisterClasses();
    EXPECT_TRUE(ClassManager::Get()->IsValidated());
    EXPECT_EQ(DescNames().size(), 22u);
}

struct RegisterClassesScopeLayer : Kestle::MemoryInterface {
    RegisterClassesScopeLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~RegisterClassesScopeLayer() override { Remove(); }
    void PushScope(const char* name) override { names.push_back(name ? name : ""); }
    void PopScope() override { ++pops; }
    std::vector<std::string> names;
    int pops = 0;
};

TEST_F(RegisterClassesStep, ProfilingScopesOpenOnlyInModeTwo) {
    GameModule::Create();
    {
        RegisterClassesScopeLayer layer;
        Engine::Init::RegisterClasses();
        EXPECT_TRUE(layer.names.empty());
    }
    RegisterClassesScopeLayer layer;
    System::Memory::SetProfilingMode(System::Memory::kProfileScopes);
    Lists::System();
    Lists::Engine();
    GameModule::Get()->RegisterStatecharts();
    System::Memory::SetProfilingMode(0);
    EXPECT_EQ(layer.names, (std::vector<std::string>{"System", "Engine", "Kestrin2"}));
    EXPECT_EQ(layer.pops, 3);
}

} // namespace
