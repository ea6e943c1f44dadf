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

constinit ClassDescriptor StatechartCondition::s_classDescriptor =
    Engine::DescribeValueClass<StatechartCondition>("StatechartCondition");
constinit ClassDescriptor StatechartAction::s_classDescriptor =
    Engine::DescribeValueClass<StatechartAction>("StatechartAction");
constinit ClassDescriptor StatechartMethod::s_classDescriptor =
    Engine::DescribeValueClass<StatechartMethod>("StatechartMethod");
constinit ClassDescriptor StatechartStateMethod::s_classDescriptor =
    Engine::DescribeValueClass<StatechartStateMethod>("StatechartStateMethod");
constinit ClassDescriptor StatechartFunction::s_classDescriptor =
    Engine::DescribeValueClass<StatechartFunction>("StatechartFunction");
constinit ClassDescriptor StatechartReaction::s_classDescriptor =
    Engine::DescribeClass<StatechartReaction>("StatechartReaction", Object::kClassID);
constinit ClassDescriptor StatechartTransition::s_classDescriptor =
    Engine::DescribeClass<StatechartTransition>("StatechartTransition", StatechartReaction::kClassID);
constinit ClassDescriptor StatechartStateDesc::s_classDescriptor =
    Engine::DescribeClass<StatechartStateDesc>("StatechartStateDesc", Object::kClassID);
constinit ClassDescriptor StatechartDesc::s_classDescriptor =
    Engine::DescribeClass<StatechartDesc>("StatechartDesc", Object::kClassID);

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
