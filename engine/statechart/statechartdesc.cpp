#include "engine/statechart/statechartdesc.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/keycounter.h"
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartmanager.h"
#include "engine/statechart/statechartsniffdata.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/thread/assert.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Fields that the description data fixes; tools show them read-only.
constexpr uint32_t kFixed = 0x80;
constexpr uint32_t kOwned = PropertyDescriptor::kOwnsPointer;

void GetIsInterface(const Object* object, void* value) {
    *static_cast<bool*>(value) = static_cast<const StatechartDesc*>(object)->IsInterface();
}

} // namespace

#define KV_STATECHART_PROPERTY(flags, Class, name, member, valueClass, type, element)                          \
    {(flags), Crc32::HashStringConst(name), (valueClass), PropertyDescriptor::MakeTypeWord(type, element),    \
     PropertyDescriptor::MakeLocation(offsetof(Class, member)), nullptr, nullptr, 0}

namespace {

PropertyDescriptor g_methodProperties[] = {
    KV_STATECHART_PROPERTY(0, StatechartMethod, "Id", Id, 0, kTypeU32, 0),
};
PropertyDescriptor g_stateMethodProperties[] = {
    KV_STATECHART_PROPERTY(0, StatechartStateMethod, "StatechartMethod", Method, StatechartMethod::kClassID,
                           kTypeBaseObjectPtr, 0),
};
PropertyDescriptor g_functionProperties[] = {
    KV_STATECHART_PROPERTY(0, StatechartFunction, "StatechartMethod", Method, StatechartMethod::kClassID,
                           kTypeBaseObjectPtr, 0),
};

constexpr EnumValue kStateTypeValues[] = {
    {"STATE_TYPE_ATOMIC", 0, Crc32::HashStringConst("STATE_TYPE_ATOMIC")},
    {"STATE_TYPE_OR", 1, Crc32::HashStringConst("STATE_TYPE_OR")},
    {"STATE_TYPE_AND", 2, Crc32::HashStringConst("STATE_TYPE_AND")},
};
constexpr EnumDescriptor kStateTypeEnum = {kStateTypeValues, 3, StatechartStateDesc::kStateTypeEnumID,
                                           "StatechartStateDesc::StateType"};

} // namespace

PropertyDescriptor StatechartReaction::s_properties[] = {
    KV_STATECHART_PROPERTY(kFixed, StatechartReaction, "ParentState", ParentState, StatechartStateDesc::kClassID,
                           kTypeObjectPtr, 0),
    KV_STATECHART_PROPERTY(0, StatechartReaction, "Condition", Condition, StatechartCondition::kClassID,
                           kTypeBaseObject, 0),
    KV_STATECHART_PROPERTY(0, StatechartReaction, "Action", Action, StatechartAction::kClassID, kTypeBaseObject, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartReaction, "FirstEvent", FirstEvent, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartReaction, "LastEvent", LastEvent, 0, kTypeU16, 0),
};

PropertyDescriptor StatechartTransition::s_properties[] = {
    KV_STATECHART_PROPERTY(kFixed, StatechartTransition, "Destination", Destination, StatechartStateDesc::kClassID,
                           kTypeObjectPtr, 0),
};

PropertyDescriptor StatechartStateDesc::s_properties[] = {
    KV_STATECHART_PROPERTY(kOwned, StatechartStateDesc, "SubStates", SubStates, StatechartStateDesc::kClassID,
                           kTypeSmallArray, kTypeObjectPtr),
    KV_STATECHART_PROPERTY(kOwned, StatechartStateDesc, "Transitions", Transitions, StatechartTransition::kClassID,
                           kTypeSmallArray, kTypeObjectPtr),
    KV_STATECHART_PROPERTY(kOwned, StatechartStateDesc, "Reactions", Reactions, StatechartReaction::kClassID,
                           kTypeSmallArray, kTypeObjectPtr),
    KV_STATECHART_PROPERTY(kOwned, StatechartStateDesc, "Methods", Methods, StatechartStateMethod::kClassID,
                           kTypeSmallArray, kTypeBaseObjectPtr),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "Parent", Parent, StatechartStateDesc::kClassID,
                           kTypeObjectPtr, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "Depth", Depth, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "Priority", Priority, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "OrderBegin", OrderBegin, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "OrderEnd", OrderEnd, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "HistoryIndex", HistoryIndex, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "EmbeddedIndexBegin", EmbeddedIndexBegin, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(0, StatechartStateDesc, "EmbeddedCount", EmbeddedCount, 0, kTypeU8, 0),
    KV_STATECHART_PROPERTY(0, StatechartStateDesc, "EmbeddedOrderBase", EmbeddedOrderBase, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "InitialSubState", InitialSubState,
                           StatechartStateDesc::kClassID, kTypeObjectPtr, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "Id", Id, 0, kTypeU32, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "Index", Index, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "StateType", Type, StatechartStateDesc::kStateTypeEnumID,
                           kTypeEnum, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "MemoryStateOffset", MemoryStateOffset, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "MemoryStateSize", MemoryStateSize, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartStateDesc, "MemoryStateAlignment", MemoryStateAlignment, 0, kTypeU16,
                           0),
};

PropertyDescriptor StatechartDesc::s_properties[] = {
    KV_STATECHART_PROPERTY(kOwned, StatechartDesc, "Root", Root, StatechartStateDesc::kClassID, kTypeObjectPtr, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartDesc, "Id", Id, 0, kTypeU32, 0),
    KV_STATECHART_PROPERTY(kFixed, StatechartDesc, "StateCount", StateCount, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(kOwned, StatechartDesc, "Methods", Methods, StatechartMethod::kClassID, kTypeSmallArray,
                           kTypeBaseObjectPtr),
    KV_STATECHART_PROPERTY(kOwned, StatechartDesc, "Functions", Functions, StatechartFunction::kClassID,
                           kTypeSmallArray, kTypeBaseObjectPtr),
    KV_STATECHART_PROPERTY(0, StatechartDesc, "States", States, StatechartStateDesc::kClassID, kTypeSmallArray,
                           kTypeObjectPtr),
    KV_STATECHART_PROPERTY(0, StatechartDesc, "StateTraversal", StateTraversal, 0, kTypeSmallArray, kTypeU8),
    KV_STATECHART_PROPERTY(kFixed, StatechartDesc, "IsAbstract", IsAbstract, 0, kTypeBool, 0),
    {kFixed | PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter, Crc32::HashStringConst("IsInterface"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBool), 0, &GetIsInterface, nullptr, 0},
    KV_STATECHART_PROPERTY(kFixed, StatechartDesc, "IsUnique", IsUnique, 0, kTypeBool, 0),
    KV_STATECHART_PROPERTY(0, StatechartDesc, "StateMemoryBufferSize", StateMemoryBufferSize, 0, kTypeU16, 0),
    KV_STATECHART_PROPERTY(0, StatechartDesc, "Label", Label, 0, kTypeString, 0),
};

constinit ClassDescriptor StatechartCondition::s_classDescriptor =
    Engine::DescribeValueClass<StatechartCondition>("StatechartCondition");
constinit ClassDescriptor StatechartAction::s_classDescriptor =
    Engine::DescribeValueClass<StatechartAction>("StatechartAction");
constinit ClassDescriptor StatechartMethod::s_classDescriptor =
    Engine::DescribeValueClass<StatechartMethod>("StatechartMethod", 0, g_methodProperties, uint32_t(std::size(g_methodProperties)));
constinit ClassDescriptor StatechartStateMethod::s_classDescriptor =
    Engine::DescribeValueClass<StatechartStateMethod>("StatechartStateMethod", 0, g_stateMethodProperties, uint32_t(std::size(g_stateMethodProperties)));
constinit ClassDescriptor StatechartFunction::s_classDescriptor =
    Engine::DescribeValueClass<StatechartFunction>("StatechartFunction", 0, g_functionProperties, uint32_t(std::size(g_functionProperties)));
constinit ClassDescriptor StatechartReaction::s_classDescriptor = Engine::DescribeClass<StatechartReaction>(
    "StatechartReaction", Object::kClassID, 0, StatechartReaction::s_properties, uint32_t(std::size(StatechartReaction::s_properties)));
constinit ClassDescriptor StatechartTransition::s_classDescriptor = Engine::DescribeClass<StatechartTransition>(
    "StatechartTransition", StatechartReaction::kClassID, 0, StatechartTransition::s_properties, uint32_t(std::size(StatechartTransition::s_properties)));
constinit ClassDescriptor StatechartStateDesc::s_classDescriptor = Engine::DescribeClass<StatechartStateDesc>(
    "StatechartStateDesc", Object::kClassID, 0, StatechartStateDesc::s_properties, uint32_t(std::size(StatechartStateDesc::s_properties)), &kStateTypeEnum, 1);
constinit ClassDescriptor StatechartDesc::s_classDescriptor = Engine::DescribeClass<StatechartDesc>(
    "StatechartDesc", Object::kClassID, 0, StatechartDesc::s_properties, uint32_t(std::size(StatechartDesc::s_properties)));

void StatechartCondition::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartAction::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartMethod::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartStateMethod::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartFunction::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartReaction::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartTransition::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartStateDesc::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void StatechartDesc::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {
// Order numbers of every state tree come from one counter, so two descriptions
// never share a number. Start-up registers descriptions on one thread.
uint32_t g_numberCounter = 0;

uint16_t NextNumber() {
    if (g_numberCounter >= 0xFFFF)
        KESTLE_FATAL("the 16-bit statechart state numbering is exhausted");
    return uint16_t(++g_numberCounter);
}
} // namespace

uint16_t StatechartDesc::AllocateID(uint32_t) { return Engine::KeyCounter::Take(); }

uint32_t StatechartDesc::GetNumberCounter() { return g_numberCounter; }
void StatechartDesc::SetNumberCounter(uint32_t value) { g_numberCounter = value; }

void StatechartDesc::Finalize() {
    if (CreateInstance == nullptr || Root == nullptr) {
        StateMemoryBufferSize = 0;
        return;
    }
    uint32_t maximum = 0;
    NumberState(Root, 0, &maximum);
    StateMemoryBufferSize = uint16_t(maximum);
}

// Returns through maximum the largest memory end reached so far; the memory
// end of the state's own subtree is tracked the same way by the AND case.
void StatechartDesc::NumberState(StatechartStateDesc* state, uint32_t offset, uint32_t* maximum) {
    const uint32_t alignment = state->MemoryStateAlignment ? state->MemoryStateAlignment : 1u;
    const uint32_t aligned = (offset + alignment - 1) / alignment * alignment;
    state->MemoryStateOffset = uint16_t(aligned);
    const uint32_t end = aligned + state->MemoryStateSize;
    *maximum = std::max(*maximum, end);
    state->OrderBegin = NextNumber();
    if (!state->HasEmbeddedSlots()) {
        if (state->Type == StatechartStateDesc::STATE_TYPE_OR) {
            // Only one child is active at a time: they share one area.
            for (StatechartStateDesc* child : state->SubStates)
                NumberState(child, end, maximum);
        } else if (state->Type == StatechartStateDesc::STATE_TYPE_AND) {
            // All regions are active together: each starts where the previous subtree ended.
            uint32_t next = end;
            for (StatechartStateDesc* child : state->SubStates) {
                uint32_t reached = next;
                NumberState(child, next, &reached);
                *maximum = std::max(*maximum, reached);
                next = reached;
            }
        }
    } else {
        state->EmbeddedOrderBase = uint16_t(g_numberCounter);
        if (g_numberCounter + 2u * state->EmbeddedCount >= 0xFFFF)
            KESTLE_FATAL("the 16-bit statechart state numbering is exhausted");
        g_numberCounter += 2u * state->EmbeddedCount;
    }
    state->OrderEnd = NextNumber();
}

namespace Engine::Statecharts {

void RegisterClasses() {
    StatechartDesc::RegisterClass();
    StatechartStateDesc::RegisterClass();
    StatechartReaction::RegisterClass();
    StatechartTransition::RegisterClass();
    StatechartAction::RegisterClass();
    StatechartCondition::RegisterClass();
    StatechartMethod::RegisterClass();
    StatechartStateMethod::RegisterClass();
    StatechartFunction::RegisterClass();
    StatechartSniffData::RegisterClass();
    StatechartManager::RegisterClass();
    Statechart::RegisterClass();
    StatechartState::RegisterClass();
}

} // namespace Engine::Statecharts
