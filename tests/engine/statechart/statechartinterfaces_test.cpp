// The engine's statechart interfaces: the generated catalogue against its
// table, registration order and id invariants, and the typed sends.

#include "statecharttesting.h"

#include "engine/object/handle.h"
#include "engine/statechart/statechartevents.h"
#include "engine/statechart/statechartinterfaces.h"
#include "engine/statechart/statechartmanager.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace StatechartTesting;
using Engine::StatechartInterfaces::GetInterfaceCount;
using Engine::StatechartInterfaces::GetInterfaces;
using Engine::StatechartInterfaces::InterfaceEntry;

namespace {

class StatechartInterfaces : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::StatechartInterfaces::ResetAll();
        m_ownsManager = StatechartManager::Get() == nullptr;
        StatechartManager::Create();
        m_descsBefore = StatechartManager::Get()->StatechartDescs.GetSize();
    }
    void TearDown() override {
        Engine::StatechartInterfaces::ResetAll();
        if (m_ownsManager)
            StatechartManager::Destroy();
    }
    // Descriptions registered since SetUp, in order.
    std::vector<StatechartDesc*> NewDescs() const {
        const auto& all = StatechartManager::Get()->StatechartDescs;
        std::vector<StatechartDesc*> out;
        for (uint32_t i = m_descsBefore; i < all.GetSize(); ++i)
            out.push_back(all[i]);
        return out;
    }
    const InterfaceEntry& Find(const char* name) const {
        for (uint32_t i = 0; i < GetInterfaceCount(); ++i)
            if (std::string(GetInterfaces()[i].name) == name)
                return GetInterfaces()[i];
        ADD_FAILURE() << name;
        return GetInterfaces()[0];
    }

    bool m_ownsManager = false;
    uint32_t m_descsBefore = 0;
};

TEST_F(StatechartInterfaces, CatalogueMatchesItsTableInOrderAndCount) {
    std::ifstream table(Engine::StatechartInterfaces::GetSourceTable());
    ASSERT_TRUE(table) << Engine::StatechartInterfaces::GetSourceTable();
    struct Row {
        std::string interfaceName, kind, constant, name;
        size_t args;
    };
    std::vector<Row> rows;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind) || kind[0] == '#')
            continue;
        if (kind == "interface") {
            names.emplace_back();
            fields >> names.back();
        } else if (kind == "general" || kind == "event") {
            Row row{names.back(), kind, "", "", 0};
            fields >> row.constant >> row.name;
            std::string arg;
            while (fields >> arg)
                row.args += arg == "none" ? 0 : 1;
            rows.push_back(row);
        }
    }
    ASSERT_EQ(GetInterfaceCount(), 18u);
    ASSERT_EQ(names.size(), 18u);
    size_t row = 0, ids = 0, sends = 0;
    for (uint32_t i = 0; i < GetInterfaceCount(); ++i) {
        const InterfaceEntry& entry = GetInterfaces()[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(names[i], entry.name);
        EXPECT_EQ(entry.nameHash, Crc32::HashString(entry.name));
        for (uint32_t k = 0; k < entry.idCount; ++k, ++row) {
            ASSERT_LT(row, rows.size());
            const auto& id = entry.ids[k];
            EXPECT_EQ(rows[row].interfaceName, entry.name);
            EXPECT_EQ(std::stoul(rows[row].constant, nullptr, 16), id.nameConstant);
            EXPECT_EQ(rows[row].name == "-" ? "" : rows[row].name, id.name);
            EXPECT_EQ(rows[row].kind == "event", id.isInterfaceEvent);
            EXPECT_EQ(rows[row].args, id.argumentCount);
            if (*id.name) {
                EXPECT_EQ(Crc32::HashString((std::string(entry.name) + id.name).c_str()), id.nameConstant);
            }
            sends += id.isInterfaceEvent ? 1 : 0;
        }
        ids += entry.idCount;
    }
    EXPECT_EQ(row, rows.size());
    EXPECT_EQ(ids, 147u);
    EXPECT_EQ(sends, 70u);
    // Two fixed points: a name hash and a name constant.
    EXPECT_EQ(ISpawningClient::kNameHash, 0x2B9EF93Eu);
    EXPECT_EQ(Find("IGameplayCoordinatorLogic").ids[0].nameConstant, 0x37D7656Eu);
    const InterfaceEntry& logic = Find("IGameplayCoordinatorLogic");
    EXPECT_STREQ(logic.copiedFrom, "ISpawningClient");
    EXPECT_EQ(logic.copyCount, 7u);
}

TEST_F(StatechartInterfaces, IncludedInterfacesRegisterFirstAndCopiesMatch) {
    const uint16_t before = StatechartDesc::AllocateID(0);
    IGameplayCoordinatorLogic::Register();
    const uint16_t after = StatechartDesc::AllocateID(0);
    EXPECT_EQ(after - before - 1, 2 + 13 + 10); // IAIUpdatable, ISpawningClient, then its own ten

    const std::vector<StatechartDesc*> descs = NewDescs();
    ASSERT_EQ(descs.size(), 3u);
    EXPECT_EQ(descs[0], IAIUpdatable::GetDesc());
    EXPECT_EQ(descs[1], ISpawningClient::GetDesc());
    EXPECT_EQ(descs[2], IGameplayCoordinatorLogic::GetDesc());
    EXPECT_LT(IAIUpdatable::Event_0f346864, ISpawningClient::TriggerSpawnRequestPending);
    EXPECT_LT(ISpawningClient::Event_fedbce5e, IGameplayCoordinatorLogic::TriggerStart);
    EXPECT_EQ(IGameplayCoordinatorLogic::TriggerStart + 9, IGameplayCoordinatorLogic::Event_caf38343);

    const InterfaceEntry& logic = Find("IGameplayCoordinatorLogic");
    const InterfaceEntry& spawning = Find("ISpawningClient");
    uint32_t copied = 0;
    for (uint32_t k = 0; k < spawning.idCount; ++k) {
        if (!spawning.ids[k].isInterfaceEvent)
            continue;
        ASSERT_LT(copied, logic.copyCount);
        EXPECT_EQ(logic.copies[copied].nameConstant, spawning.ids[k].nameConstant);
        EXPECT_NE(*spawning.ids[k].cell, 0u);
        EXPECT_EQ(*logic.copies[copied].cell, *spawning.ids[k].cell);
        ++copied;
    }
    EXPECT_EQ(copied, 7u);

    // A second registration allocates nothing and registers nothing.
    const uint16_t again = StatechartDesc::AllocateID(0);
    IGameplayCoordinatorLogic::Register();
    ISpawningClient::Register();
    EXPECT_EQ(StatechartDesc::AllocateID(0), again + 1);
    EXPECT_EQ(NewDescs().size(), 3u);
}

TEST_F(StatechartInterfaces, AllEighteenGiveDistinctIdsGeneralEventsFirst) {
    for (uint32_t i = 0; i < GetInterfaceCount(); ++i)
        for (uint32_t k = 0; k < GetInterfaces()[i].idCount; ++k)
            EXPECT_EQ(*GetInterfaces()[i].ids[k].cell, 0u);
    for (uint32_t i = 0; i < GetInterfaceCount(); ++i)
        GetInterfaces()[i].Register();

    const std::vector<StatechartDesc*> descs = NewDescs();
    ASSERT_EQ(descs.size(), 18u);
    // Catalogue order, except that IGameplayCoordinatorLogic registers
    // ISpawningClient (which the catalogue lists last) before itself.
    std::vector<StatechartDesc*> expected;
    for (uint32_t i = 0; i < GetInterfaceCount(); ++i) {
        if (*GetInterfaces()[i].desc == IGameplayCoordinatorLogic::GetDesc())
            expected.push_back(ISpawningClient::GetDesc());
        if (*GetInterfaces()[i].desc != ISpawningClient::GetDesc())
            expected.push_back(*GetInterfaces()[i].desc);
    }
    EXPECT_EQ(descs, expected);
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < GetInterfaceCount(); ++i) {
        const InterfaceEntry& entry = GetInterfaces()[i];
        SCOPED_TRACE(entry.name);
        const StatechartDesc* desc = *entry.desc;
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->Id, entry.nameHash);
        EXPECT_EQ(desc->Root, nullptr);
        EXPECT_TRUE(desc->IsInterface());
        EXPECT_EQ(desc->StateCount, 1u);
        EXPECT_TRUE(desc->States.IsEmpty() && desc->Methods.IsEmpty() && desc->Functions.IsEmpty());
        ASSERT_EQ(desc->StateTraversal.GetSize(), 2u);
        EXPECT_FALSE(desc->StateTraversal.OwnsStorage());
        EXPECT_EQ(desc->StateTraversal[0] | desc->StateTraversal[1], 0);
        uint32_t lastGeneral = 0, firstEvent = 0xFFFFFFFFu;
        for (uint32_t k = 0; k < entry.idCount; ++k) {
            const uint32_t id = *entry.ids[k].cell;
            EXPECT_NE(id, 0u);
            EXPECT_LE(id, 0xFFFFu);
            EXPECT_TRUE(seen.insert(id).second) << entry.ids[k].nameConstant;
            if (entry.ids[k].isInterfaceEvent)
                firstEvent = std::min(firstEvent, id);
            else
                lastGeneral = std::max(lastGeneral, id);
        }
        EXPECT_LT(lastGeneral, firstEvent);
    }
    EXPECT_EQ(seen.size(), 147u);
    EXPECT_EQ(IAbstractObjectAI::GetDesc(), descs[3]);

    Engine::StatechartInterfaces::ResetAll();
    EXPECT_EQ(NewDescs().size(), 0u);
    EXPECT_EQ(IAbstractObjectAI::GetDesc(), nullptr);
    EXPECT_EQ(IGameplayCoordinatorLogic::Event_7bb5a4e1, 0u);
}

TEST_F(StatechartInterfaces, EmptyInterfaceAllocatesNoId) {
    const uint16_t before = StatechartDesc::AllocateID(0);
    IAbstractObjectAI::Register();
    EXPECT_EQ(StatechartDesc::AllocateID(0), before + 1);
    ASSERT_EQ(NewDescs().size(), 1u);
    EXPECT_EQ(NewDescs()[0]->Id, Crc32::HashString("IAbstractObjectAI"));
}

// ---------------------------------------------------------------- typed sends

std::vector<std::string> g_interfaceCalls;

struct SpawnHandler {
    const char* name;
    int answer;
};
int OnSpawned(void* object, void* request, void* entity) {
    const auto* h = static_cast<SpawnHandler*>(object);
    std::ostringstream text;
    text << h->name << " " << request << " " << entity;
    g_interfaceCalls.push_back(text.str());
    return h->answer;
}
int OnQuery(void* object, void* entity, ClassID requester, void* out) {
    *static_cast<uint8_t*>(out) = 1;
    std::ostringstream text;
    text << static_cast<SpawnHandler*>(object)->name << " " << entity << " " << std::hex << requester;
    g_interfaceCalls.push_back(text.str());
    return 0;
}
int OnNoArguments(void* object) {
    g_interfaceCalls.push_back(static_cast<SpawnHandler*>(object)->name);
    return kMethodNotHandled;
}
int OnNoArgumentsState(StatechartState*) {
    g_interfaceCalls.push_back("state");
    return 5;
}

class InterfaceSends : public StatechartInterfaces {
protected:
    void SetUp() override {
        StatechartInterfaces::SetUp();
        for (uint32_t i = 0; i < GetInterfaceCount(); ++i)
            GetInterfaces()[i].Register();
        g_interfaceCalls.clear();
    }
    Trace trace;
    TestTree tree{&trace};
};

TEST_F(InterfaceSends, ArgumentsArriveInOrderAndCopiedCellsReachTheSameHandlers) {
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddStateMethod(root, uint16_t(IAbstractCharacterAI::RemoveReactionLogic),
                        reinterpret_cast<int (*)(StatechartState*, void*)>(reinterpret_cast<void (*)()>(&OnNoArgumentsState)));
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    Statechart* slot = &chart;
    SpawnHandler first{"first", kMethodNotHandled}, second{"second", 9}, third{"third", 1};
    chart.ConnectHandler(1, ISpawningClient::Event_7bb5a4e1, &first, &OnSpawned);
    chart.ConnectHandler(1, ISpawningClient::Event_7bb5a4e1, &second, &OnSpawned);
    chart.ConnectHandler(1, ISpawningClient::Event_7bb5a4e1, &third, &OnSpawned);
    int request = 0, entity = 0;
    EXPECT_EQ(Statechart::SendEvent_7bb5a4e1(&slot, &request, &entity), 9);
    const std::vector<std::string> direct = g_interfaceCalls;
    ASSERT_EQ(direct.size(), 2u);
    std::ostringstream expected;
    expected << "first " << static_cast<void*>(&request) << " " << static_cast<void*>(&entity);
    EXPECT_EQ(direct[0], expected.str());

    g_interfaceCalls.clear();
    EXPECT_EQ(Statechart::SendTyped(&slot, IGameplayCoordinatorLogic::Event_7bb5a4e1, static_cast<void*>(&request),
                                    static_cast<void*>(&entity)),
              9);
    EXPECT_EQ(g_interfaceCalls, direct);

    // Three arguments with a class id and an out-value.
    SpawnHandler crowd{"crowd", 0};
    chart.ConnectHandler(4, IGcLSrvReleaseToCrowd::Event_a224e86c, &crowd, &OnQuery);
    uint8_t flag = 0;
    g_interfaceCalls.clear();
    EXPECT_EQ(Statechart::SendEvent_a224e86c(&slot, &entity, 0xA22D9C8Cu, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(g_interfaceCalls.size(), 1u);
    EXPECT_NE(g_interfaceCalls[0].find("a22d9c8c"), std::string::npos);

    // No arguments: a connected handler passes on to the active state's method.
    SpawnHandler zero{"zero", kMethodNotHandled};
    chart.ConnectHandler(1, IAbstractCharacterAI::RemoveReactionLogic, &zero, &OnNoArguments);
    g_interfaceCalls.clear();
    EXPECT_EQ(Statechart::SendEvent_7dcda34d(&slot), 5);
    EXPECT_EQ(g_interfaceCalls, (std::vector<std::string>{"zero", "state"}));

    // Null slot, unanswered event, and a send that reads id 0 before registration.
    Statechart* none = nullptr;
    EXPECT_EQ(Statechart::SendEvent_7bb5a4e1(&none, &request, &entity), kMethodNoAnswer);
    EXPECT_EQ(Statechart::SendEvent_7bb5a4e1(nullptr, &request, &entity), kMethodNoAnswer);
    EXPECT_EQ(Statechart::SendEvent_f6144a09(&slot, &request, &entity), kMethodNoAnswer);
    EXPECT_EQ(chart.GetDispatchDepth(), 0);
    Engine::StatechartInterfaces::ResetAll();
    g_interfaceCalls.clear();
    EXPECT_EQ(Statechart::SendEvent_7bb5a4e1(&slot, &request, &entity), kMethodNoAnswer);
    EXPECT_TRUE(g_interfaceCalls.empty());
}

uint32_t g_countInHandler = 0;
int OnEntityReleased(void*, Handle entity) {
    g_countInHandler = entity.GetContainer()->referenceCount.load();
    return kMethodNotHandled;
}

TEST_F(InterfaceSends, HandleSendOwnsOneReferenceAndGivesEachHandlerACopy) {
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    HandleContainer* container = HandleValue::NullContainer();
    const uint32_t base = container->referenceCount.load();
    {
        Handle caller;
        ASSERT_EQ(container->referenceCount.load(), base + 1);
        // Null target: the reference handed in is released, nothing is called.
        Statechart* none = nullptr;
        EXPECT_EQ(Statechart::SendEvent_c3b1f29c(&none, Handle(caller)), kMethodNoAnswer);
        EXPECT_EQ(container->referenceCount.load(), base + 1);

        int a = 0, b = 0;
        chart.ConnectHandler(1, IGameplayCoordinatorService::Event_c3b1f29c, &a, &OnEntityReleased);
        chart.ConnectHandler(1, IGameplayCoordinatorService::Event_c3b1f29c, &b, &OnEntityReleased);
        Statechart* slot = &chart;
        g_countInHandler = 0;
        EXPECT_EQ(Statechart::SendEvent_c3b1f29c(&slot, Handle(caller)), kMethodNotHandled);
        // caller, the send's own reference and the handler's copy.
        EXPECT_EQ(g_countInHandler, base + 3);
        EXPECT_EQ(container->referenceCount.load(), base + 1);
    }
    EXPECT_EQ(container->referenceCount.load(), base);
    (void)root;
}

Object g_groupQueryAnswer;
int OnGroupQuery(void*, void* out) {
    *static_cast<Object**>(out) = &g_groupQueryAnswer;
    return 0;
}

TEST_F(InterfaceSends, EngineEventGlobalsAreTheInterfaceIds) {
    StatechartEvents::EventTable table;
    StatechartEvents::RegisterEngineEvents(&table);
    EXPECT_EQ(StatechartEvents::g_groupUpdate1, IAIUpdatable::Event_0f346864);
    EXPECT_EQ(StatechartEvents::g_groupUpdate2, IAIUpdatable::Event_13f64eb8);
    EXPECT_EQ(StatechartEvents::g_entityAIQuery, ICSrvGroupMember::Event_7258e8a5);
    EXPECT_EQ(table.Find(StatechartEvents::kEntityAIQueryHash), StatechartEvents::g_entityAIQuery);
    EXPECT_EQ(table.Find(StatechartEvents::kGroupUpdate1Hash), StatechartEvents::g_groupUpdate1);

    // The engine's own query send and the generated one reach the same handler.
    tree.AddState("Root", nullptr);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    chart.ConnectHandler(1, ICSrvGroupMember::Event_7258e8a5, nullptr, &OnGroupQuery);
    Object* group = nullptr;
    EXPECT_TRUE(chart.SendEvent_7258e8a5(&group));
    EXPECT_EQ(group, &g_groupQueryAnswer);
    group = nullptr;
    Statechart* slot = &chart;
    EXPECT_EQ(Statechart::SendEvent_7258e8a5(&slot, &group), 0);
    EXPECT_EQ(group, &g_groupQueryAnswer);
    StatechartEvents::ClearEngineEvents();
}

} // namespace
