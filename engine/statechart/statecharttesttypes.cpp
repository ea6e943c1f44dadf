#include "engine/statechart/statecharttesttypes.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

namespace {

constexpr EnumValue kTestStatecharMyEnumValues[] = {
    {"TestStatecharMyEnumValue1", 0, Crc32::HashStringConst("TestStatecharMyEnumValue1")},
    {"TestStatecharMyEnumValue2", 1, Crc32::HashStringConst("TestStatecharMyEnumValue2")},
    {"TestStatecharMyEnumValue3", 2, Crc32::HashStringConst("TestStatecharMyEnumValue3")},
};
constexpr EnumDescriptor kTestStatecharMyEnum = {kTestStatecharMyEnumValues, 3, Crc32::HashStringConst("TestStatecharMyEnum"),
                                                "TestStatecharMyEnum"};

} // namespace

namespace StatechartTestTypes {
const EnumDescriptor* GetMyEnum() { return &kTestStatecharMyEnum; }
} // namespace StatechartTestTypes

constinit ClassDescriptor TestStatechart00Listener::s_classDescriptor = Engine::DescribeClass<TestStatechart00Listener>("TestStatechart00Listener", Object::kClassID);
void TestStatechart00Listener::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartContainer::s_classDescriptor = Engine::DescribeClass<TestStatechartContainer>("TestStatechartContainer", Object::kClassID);
void TestStatechartContainer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartEventBase::s_classDescriptor = Engine::DescribeClass<TestStatechartEventBase>("TestStatechartEventBase", Object::kClassID);
void TestStatechartEventBase::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartEventDerived::s_classDescriptor = Engine::DescribeClass<TestStatechartEventDerived>("TestStatechartEventDerived", TestStatechartEventBase::kClassID);
void TestStatechartEventDerived::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartEventX::s_classDescriptor = Engine::DescribeClass<TestStatechartEventX>("TestStatechartEventX", Object::kClassID);
void TestStatechartEventX::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartEventY::s_classDescriptor = Engine::DescribeClass<TestStatechartEventY>("TestStatechartEventY", Object::kClassID);
void TestStatechartEventY::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartMoldedBaseClass::s_classDescriptor = Engine::DescribeClass<TestStatechartMoldedBaseClass>("TestStatechartMoldedBaseClass", Statechart::kClassID);
void TestStatechartMoldedBaseClass::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TestStatechartStruct::s_classDescriptor = Engine::DescribeValueClass<TestStatechartStruct>("TestStatechartStruct");
void TestStatechartStruct::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor TextQueryResult::s_classDescriptor = Engine::DescribeValueClass<TextQueryResult>("TextQueryResult");
void TextQueryResult::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
