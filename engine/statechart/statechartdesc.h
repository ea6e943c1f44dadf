#pragma once
// The static side of a statechart class: one immutable description with its
// tree of state descriptions, built once at start-up by the class's
// registration function and pointed to by every instance.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"

#include <cstdint>

class Statechart;
class StatechartState;
class StatechartStateDesc;
struct StatechartEventRef;

// The condition of a reaction: a missing function counts as true.
struct StatechartCondition {
    KV_VALUE_CLASS(StatechartCondition)
public:
    bool (*Function)(StatechartState* state, StatechartEventRef* event) = nullptr;
};

// The action of a reaction: a missing function does nothing.
struct StatechartAction {
    KV_VALUE_CLASS(StatechartAction)
public:
    void (*Function)(StatechartState* state, StatechartEventRef* event) = nullptr;
};

// An interface method: its id comes from StatechartDesc::AllocateID.
struct StatechartMethod {
    KV_VALUE_CLASS(StatechartMethod)
public:
    uint32_t Id = 0;
};

// Handlers of interface methods return 2 to pass the call on; any other value
// ends the call and is its result.
constexpr int kMethodNotHandled = 2;
// The result of a call that nothing answered.
constexpr int kMethodNoAnswer = 3;

// A method implemented by a state while it is active; called with its state object.
struct StatechartStateMethod {
    KV_VALUE_CLASS(StatechartStateMethod)
public:
    int (*Handler)(StatechartState* state, void* argument) = nullptr;
    StatechartMethod* Method = nullptr;
};

// A method implemented by the statechart itself; called with the instance.
struct StatechartFunction {
    KV_VALUE_CLASS(StatechartFunction)
public:
    int (*Handler)(Statechart* statechart, void* argument) = nullptr;
    StatechartMethod* Method = nullptr;
};

// An in-state reaction: answers every event key in [FirstEvent, LastEvent].
class StatechartReaction : public Object {
    KV_REFLECTED_CLASS(StatechartReaction)

public:
    static PropertyDescriptor s_properties[];

    StatechartReaction() = default;
    StatechartReaction(StatechartStateDesc* state, uint16_t firstEvent, uint16_t lastEvent)
        : ParentState(state), FirstEvent(firstEvent), LastEvent(lastEvent) {}

    StatechartStateDesc* ParentState = nullptr;
    StatechartCondition Condition;
    StatechartAction Action;
    uint16_t FirstEvent = 0;
    uint16_t LastEvent = 0;
};

// A transition; LastEvent 0 makes it event-less (taken as soon as its state is entered).
class StatechartTransition : public StatechartReaction {
    KV_REFLECTED_CLASS(StatechartTransition)

public:
    static PropertyDescriptor s_properties[];

    StatechartTransition() = default;
    StatechartTransition(StatechartStateDesc* source, uint16_t firstEvent, uint16_t lastEvent,
                         StatechartStateDesc* destination)
        : StatechartReaction(source, firstEvent, lastEvent), Destination(destination) {}

    StatechartStateDesc* Destination = nullptr;
};

class StatechartStateDesc : public Object {
    KV_REFLECTED_CLASS(StatechartStateDesc)

public:
    enum StateType : uint32_t {
        STATE_TYPE_ATOMIC = 0, // leaf
        STATE_TYPE_OR = 1,     // exactly one child active
        STATE_TYPE_AND = 2,    // all children active (orthogonal regions)
    };
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint32_t kStateTypeEnumID = Crc32::HashStringConst("StatechartStateDesc::StateType");
    static PropertyDescriptor s_properties[];

    using CreateStateFunction = StatechartState* (*)(StatechartStateDesc* desc, Statechart* statechart,
                                                     StatechartState* parent);

    // Every field cleared; the three indices say "none".
    StatechartStateDesc() = default;
    explicit StatechartStateDesc(StatechartStateDesc* parent)
        : Parent(parent), Depth(parent ? uint16_t(parent->Depth + 1) : uint16_t(0)) {}

    // True when other lies in this state's subtree (or is this state).
    bool Contains(const StatechartStateDesc* other) const {
        return OrderBegin <= other->OrderBegin && other->OrderEnd <= OrderEnd;
    }
    bool HasEmbeddedSlots() const { return EmbeddedIndexBegin != kNone; }

    // The arrays point at the registration's static storage; nothing here frees them.
    SmallArray<StatechartStateDesc*> SubStates;
    SmallArray<StatechartTransition*> Transitions;
    SmallArray<StatechartReaction*> Reactions;
    SmallArray<StatechartStateMethod*> Methods;
    StatechartStateDesc* Parent = nullptr;
    StatechartStateDesc* InitialSubState = nullptr;
    uint32_t Id = 0;
    StateType Type = STATE_TYPE_ATOMIC;
    uint16_t Depth = 0;
    uint16_t Priority = 0;
    uint16_t OrderBegin = 0;
    uint16_t OrderEnd = 0;
    uint16_t HistoryIndex = kNone;
    uint16_t EmbeddedIndexBegin = kNone;
    uint16_t EmbeddedOrderBase = kNone;
    uint16_t Index = 0;
    uint16_t MemoryStateOffset = 0;
    uint16_t MemoryStateSize = 0;
    uint16_t MemoryStateAlignment = 1;
    uint8_t EmbeddedCount = 0;
    CreateStateFunction CreateState = nullptr;
};

class StatechartDesc : public Object {
    KV_REFLECTED_CLASS(StatechartDesc)

public:
    using CreateInstanceFunction = Statechart* (*)();
    static PropertyDescriptor s_properties[];

    StatechartDesc() = default;

    // The next id of the process-wide key counter (shared with the class tree's
    // numbering): 1, 2, 3 ... in call order. The name hash plays no part.
    static uint16_t AllocateID(uint32_t nameHash);

    // Numbers the state tree (order numbers, memory offsets, state memory size).
    // A description without CreateInstance only gets StateMemoryBufferSize 0.
    void Finalize();

    bool IsInterface() const { return CreateInstance == nullptr; }

    // The state number counter that Finalize draws from; only grows while the
    // program runs. Tests preset it.
    static uint32_t GetNumberCounter();
    static void SetNumberCounter(uint32_t value);

    StatechartStateDesc* Root = nullptr;
    uint32_t Id = 0;
    SmallArray<StatechartMethod*> Methods;
    SmallArray<StatechartFunction*> Functions;
    SmallArray<StatechartStateDesc*> States;   // by state Index
    SmallArray<uint8_t> StateTraversal;        // depth-first tour, 2 x StateCount entries
    String Label;
    uint16_t StateCount = 0;
    uint16_t StateMemoryBufferSize = 0;
    bool IsAbstract = false;
    bool IsUnique = false;
    CreateInstanceFunction CreateInstance = nullptr;

private:
    void NumberState(StatechartStateDesc* state, uint32_t offset, uint32_t* maximum);
};

namespace Engine::Statecharts {
// Registers the class descriptors of the statechart runtime (system start-up).
void RegisterClasses();
} // namespace Engine::Statecharts
