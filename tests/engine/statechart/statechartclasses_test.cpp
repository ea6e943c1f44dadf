#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/object/propertydescriptor.h"
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartmanager.h"
#include "engine/statechart/statechartsniffdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class StatechartClasses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        Engine::Statecharts::RegisterClasses();
        ClassManager::Validate();
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
};

TEST_F(StatechartClasses, RuntimeClassesAreRegisteredWithTheirMembersInOrder) {
    struct Member {
        const char* name;
        uint32_t flags;
    };
    struct Case {
        const char* className;
        std::vector<Member> members;
    };
    const Case cases[] = {
        {"StatechartDesc",
         {{"Root", 0x200}, {"Id", 0x80}, {"StateCount", 0x80}, {"Methods", 0x200}, {"Functions", 0x200},
          {"States", 0}, {"StateTraversal", 0}, {"IsAbstract", 0x80}, {"IsInterface", 0x94}, {"IsUnique", 0x80},
          {"StateMemoryBufferSize", 0}, {"Label", 0}}},
        {"StatechartStateDesc",
         {{"SubStates", 0x200}, {"Transitions", 0x200}, {"Reactions", 0x200}, {"Methods", 0x200}, {"Parent", 0x80},
          {"Depth", 0x80}, {"Priority", 0x80}, {"OrderBegin", 0x80}, {"OrderEnd", 0x80}, {"HistoryIndex", 0x80},
          {"EmbeddedIndexBegin", 0x80}, {"EmbeddedCount", 0}, {"EmbeddedOrderBase", 0}, {"InitialSubState", 0x80},
          {"Id", 0x80}, {"Index", 0x80}, {"StateType", 0x80}, {"MemoryStateOffset", 0x80},
          {"MemoryStateSize", 0x80}, {"MemoryStateAlignment", 0x80}}},
        {"StatechartReaction",
         {{"ParentState", 0x80}, {"Condition", 0}, {"Action", 0}, {"FirstEvent", 0x80}, {"LastEvent", 0x80}}},
        {"StatechartTransition", {{"Destination", 0x80}}},
        {"StatechartMethod", {{"Id", 0}}},
        {"StatechartStateMethod", {{"StatechartMethod", 0}}},
        {"StatechartFunction", {{"StatechartMethod", 0}}},
        {"StatechartAction", {}},
        {"StatechartCondition", {}},
        {"StatechartManager", {{"StatechartDescs", 0x80}}},
        {"Statechart",
         {{"ActiveStates", 0}, {"StatechartDesc", 0}, {"History", 0}, {"StateOrderRanges", 0},
          {"RootStatechart", 0}, {"EmbeddedDepth", 0}, {"EmbeddedParentState", 0}, {"EmbeddedParentStatechart", 0},
          {"EmbeddedParentStateDesc", 0}, {"EmbeddedParentStateIndex", 0}, {"EmbeddedStatecharts", 0}}},
        {"StatechartState", {{"StateDesc", 0}, {"Parent", 0}, {"Statechart", 0}}},
        {"StatechartSniffData", {{"Statechart", 0}, {"Result", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const ClassDescriptor* d = ClassManager::FindClass(Engine::StringToID(c.className));
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, c.className);
        ASSERT_EQ(d->propertyCount, c.members.size());
        for (size_t i = 0; i < c.members.size(); ++i) {
            SCOPED_TRACE(c.members[i].name);
            EXPECT_EQ(d->properties[i].propertyID, Engine::StringToID(c.members[i].name));
            EXPECT_EQ(d->properties[i].flags, c.members[i].flags);
        }
    }
    EXPECT_TRUE(StatechartTransition::s_classDescriptor.IsKindOf(&StatechartReaction::s_classDescriptor));
}

TEST_F(StatechartClasses, ComputedAndStoredMembersReadThroughTheirDescriptors) {
    StatechartDesc events;
    bool isInterface = false;
    const PropertyDescriptor& computed = StatechartDesc::s_properties[8];
    computed.getter(&events, &isInterface);
    EXPECT_TRUE(isInterface);
    events.Id = 0x1234;
    EXPECT_EQ(*static_cast<uint32_t*>(StatechartDesc::s_properties[1].GetRawAddress(&events)), 0x1234u);
    StatechartStateDesc state;
    state.Type = StatechartStateDesc::STATE_TYPE_AND;
    EXPECT_EQ(*static_cast<uint32_t*>(StatechartStateDesc::s_properties[16].GetRawAddress(&state)), 2u);
}

} // namespace
