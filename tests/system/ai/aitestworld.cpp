#include "aitestworld.h"

#include "ai/aiclasses.h"
#include "engine/ai/aienginebase.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/world/worldclasses.h"

constinit ClassDescriptor TestAcquisitionParams::s_classDescriptor =
    Engine::DescribeClass<TestAcquisitionParams>("TestAcquisitionParams", SpawnAbstractAcquisitionParams::kClassID);
void TestAcquisitionParams::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor TestDerivedAcquisitionParams::s_classDescriptor =
    Engine::DescribeClass<TestDerivedAcquisitionParams>("TestDerivedAcquisitionParams",
                                                        TestAcquisitionParams::kClassID);
void TestDerivedAcquisitionParams::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {
constexpr EnumValue kRoleValues[] = {
    {"Context_NPC", 10, Crc32::HashStringConst("Context_NPC")},
    {"Context_Guard", 20, Crc32::HashStringConst("Context_Guard")},
    {"Context_Leader", 5, Crc32::HashStringConst("Context_Leader")},
};
} // namespace

constexpr EnumDescriptor kTestLogicBaseRoles = {kRoleValues, 3, Crc32::HashStringConst("TestLogicBase::Roles"),
                                                "TestLogicBase::Roles"};
constexpr EnumDescriptor kTestLogicEmpty = {nullptr, 0, Crc32::HashStringConst("TestLogic::Empty"),
                                            "TestLogic::Empty"};

constinit ClassDescriptor TestLogicBase::s_classDescriptor = Engine::DescribeClass<TestLogicBase>(
    "TestLogicBase", Object::kClassID, 0, nullptr, 0, &kTestLogicBaseRoles, 1);
void TestLogicBase::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor TestLogic::s_classDescriptor =
    Engine::DescribeClass<TestLogic>("TestLogic", TestLogicBase::kClassID, 0, nullptr, 0, &kTestLogicEmpty, 1);
void TestLogic::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void AiTestWorld::SetUp() {
    ASSERT_TRUE(Engine::ObjectModel::StartUp());
    Engine::RegisterWorldClasses();
    Ai::RegisterClasses();
    TestAcquisitionParams::RegisterClass();
    TestDerivedAcquisitionParams::RegisterClass();
    TestLogicBase::RegisterClass();
    TestLogic::RegisterClass();
    ClassManager::Validate();
    StatechartEvents::RegisterEngineEvents(&m_events);
    ASSERT_NE(AIEngineBase::Create(), nullptr);
}

void AiTestWorld::TearDown() {
    AIEngineBase::Destroy();
    StatechartEvents::ClearEngineEvents();
    Engine::ObjectModel::ShutDown();
}

bool RecordingStatechart::HandleEvent(uint16_t id, void* argument) {
    std::string event;
    if (id == StatechartEvents::g_groupUpdate1)
        event = "update1";
    else if (id == StatechartEvents::g_groupUpdate2)
        event = "update2";
    else if (id == StatechartEvents::g_requestGranted)
        event = "ai-granted";
    else if (id == StatechartEvents::g_requestEnded)
        event = "ai-ended";
    else if (id == StatechartEvents::g_entityAIQuery)
        event = "query";
    else
        event = std::to_string(id);
    m_log->push_back(m_name + ":" + event);
    arguments.push_back(argument);
    if (id == StatechartEvents::g_entityAIQuery) {
        if (!queryAnswer)
            return false;
        *static_cast<Object**>(argument) = queryAnswer;
    }
    return true;
}
