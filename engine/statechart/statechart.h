#pragma once
// A running statechart: one instance of a description, with its active states,
// their state objects in one block of state memory, a history table and its
// order ranges. The root of a tree of statecharts (a statechart and those
// embedded in the states of its instances) owns the dispatch data: the ring of
// queued events and the one reaction table of the tree.
//
// A tree is driven by one thread at a time and takes no lock; only the root's
// dispatch depth changes atomically. An event sent while a dispatch or start of
// the tree runs waits in the root's ring (64 events; more are dropped) and is
// dispatched, first in first out, before the outer send returns.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statecharteventref.h"
#include "engine/statechart/statechartreactiontable.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

class Handle;
class SpawnRequester;
class StatechartSniffData;

// The root's dispatch data.
struct StatechartDispatchData {
    static constexpr int32_t kRingCapacity = 64;

    explicit StatechartDispatchData(Statechart* owner);
    ~StatechartDispatchData();
    StatechartDispatchData(const StatechartDispatchData&) = delete;
    StatechartDispatchData& operator=(const StatechartDispatchData&) = delete;

    StatechartEventRef* ringItems = nullptr;
    int32_t ringCount = 0;
    int32_t ringTail = 0;
    int32_t ringHead = 0;
    int32_t ringCapacity = 0; // 0 when the ring could not be allocated: every queued event is dropped
    uint32_t droppedCount = 0; // events dropped on a full ring; read by debugging tools only
    StatechartReactionTable table;
    SmallArray<StatechartReactionRecord> eventless; // records of active event-less transitions
};

// What the ring carries.
using StatechartEventMessage = StatechartEventRef;

// The walk of an interface-method send over a root's reaction table.
struct ReactionDispatch {
    // Ends it: removes the walk's cursor when one was registered, lowers the
    // root's dispatch depth and runs the queued events when that reaches zero
    // while the root has active states. Also run when a handler throws.
    static void End(Statechart* root, DispatchCursor* cursor);
    // Removes a registered cursor from the root's table; false when it was not listed.
    static bool Detach(Statechart* root, DispatchCursor* cursor);
};

class Statechart : public Object {
    KV_REFLECTED_CLASS(Statechart)
    friend struct ReactionDispatch;

public:
    static constexpr uint8_t kNotEmbedded = 255;
    static constexpr uint32_t kEventlessRunLimit = 256;

    static PropertyDescriptor s_properties[];

    using ListenerHandler = int (*)(void* listener, void* argument);
    using SnifferHandler = void (*)(void* object, StatechartSniffData* data);

    Statechart();
    // Stops a running instance, detaches it from its host, deletes its
    // embedded statecharts and removes its function records from its root.
    ~Statechart() override;
    Statechart(const Statechart&) = delete;
    Statechart& operator=(const Statechart&) = delete;
    Object* Clone(Object* destination) const override;

    // Called by Start before the root state is entered, and last by Stop.
    virtual void OnStart() {}
    virtual void OnStop() {}

    // ---- events carrying an argument pointer, as engine code sends them ----
    // Dispatched at once when the tree is idle (returns whether a handler took
    // it), else queued (returns false). Id 0 is no event and is dropped.
    bool SendEvent(uint16_t id, void* argument);
    bool SendEvent_RequestGranted(SpawnRequester* requester);
    bool SendEvent_RequestEnded(SpawnRequester* requester);
    // The entity-AI query, an interface method: answered at once, also inside
    // a dispatch (the slot lives on the caller's stack).
    bool SendEvent_7258e8a5(Object** result);

    bool IsDispatching() const;
    uint32_t GetQueuedCount() const;
    // Events this root's full ring dropped.
    uint32_t GetDroppedCount() const;

    // ---- sends and dispatch ----
    static void SendEvent(Statechart* target, uint16_t eventId, DispatchCache* cache);
    // The key is the last number of the event class's subtree, so reactions to a
    // base event class answer derived events too.
    static void SendEventObject(Statechart* target, Object* event, DispatchCache* cache);
    // On a root: dispatch at once when idle, else queue a copy (dropped when the ring is full).
    void PostEvent(StatechartEventRef* event, Statechart* sender, DispatchCache* cache);
    void ProcessQueuedEvents();
    void Dispatch(StatechartEventRef* event, DispatchCache* cache);
    // Calls the handlers of an interface method in table order (listeners,
    // state methods, statechart functions) until one answers other than 2;
    // 3 when nothing answered.
    int SendMethod(uint32_t methodId, void* argument);

    // ---- typed sends of interface events ----
    // Calls one live handler record of a method walk: kind 4 (object = the
    // listener), 5 (the state object) or 6 (the statechart).
    using MethodInvoker = int (*)(uint32_t kind, void* object, uintptr_t function, void* context);
    // The walk behind SendMethod and the typed sends: handlers of the id in table
    // order until one answers other than 2; 3 when none answered or the root has
    // no dispatch data. The walk's cursor is registered, so commits made by
    // nested dispatches move it with its record.
    int WalkMethod(uint32_t methodId, MethodInvoker invoke, void* context);
    // The typed send: handlers are called with the arguments in order, each
    // through its own function type (int (*)(void*, Args...) for connected
    // handlers, (StatechartState*, Args...) for state methods, (Statechart*,
    // Args...) for statechart functions). 3 when the slot is null.
    template <typename... Args>
    static int SendTyped(Statechart* const* slot, uint32_t methodId, Args&&... args);
    // Connects a handler of a typed interface event (kind 4); its argument list
    // must be the one of the event's typed send.
    template <typename... Args>
    const StatechartReactionRecord* ConnectHandler(uint16_t priority, uint32_t methodId, void* object,
                                                   int (*handler)(void*, Args...)) {
        // Stored untyped; the typed send calls it back through its own type.
        return AddListener(priority, methodId, object,
                           reinterpret_cast<ListenerHandler>(reinterpret_cast<void (*)()>(handler)));
    }

#include "engine/statechart/statechartinterfacesends.inc"

    // ---- lifecycle and states ----
    void Initialize();
    void Start();
    // Does nothing on an instance that is not running.
    void Stop();
    bool IsRunning() const { return !m_activeStates.IsEmpty(); }
    void Transition(StatechartState* source, StatechartStateDesc* destination);
    StatechartState* EnterState(StatechartStateDesc* desc, StatechartState* parent);
    void ExitState(StatechartState* state);
    StatechartState* FindActiveState(const StatechartStateDesc* desc) const;
    bool IsStateActive(uint16_t index) const {
        return index < m_activeBitCount && (m_activeStateBits[index >> 5] >> (index & 31)) & 1u;
    }
    void ClearHistory();
    void* GetStateData(uint16_t offset) const { return static_cast<char*>(m_stateMemory) + offset; }

    // ---- dispatch data, order ranges and handler records ----
    void SetupDispatchData();
    bool UpdateOrderRanges();
    bool AddFunctionRecords();
    bool RemoveFunctionRecords();
    // The record is valid until the next commit; null when the root has no dispatch data.
    const StatechartReactionRecord* AddListener(uint16_t priority, uint32_t methodId, void* object,
                                                ListenerHandler handler);
    void RemoveListener(uint32_t methodId, void* object);
    void RemoveListenersOf(void* object);
    bool HasListener(uint32_t methodId, void* object);
    // The sniffing code's registration: once per (object, event).
    bool AddSniffer(uint16_t eventId, void* object, SnifferHandler handler);
    bool HasSniffer(void* object, uint16_t eventId);
    bool HasSnifferOf(void* object);
    void RemoveSniffer(uint16_t eventId, void* object);
    void RemoveSniffersOf(void* object);
    bool RemoveAllSniffers();

    uint32_t GetRangeBegin(uint16_t index) const { return uint32_t(m_stateOrderRanges[index]); }
    uint32_t GetRangeEnd(uint16_t index) const { return uint32_t(m_stateOrderRanges[index] >> 32); }
    uint32_t GetRootRangeEnd() const;

    // ---- embedded statecharts ----
    // Puts the child into the slot state's first slot; an occupant is detached first.
    void AttachChild(StatechartStateDesc* slotState, Statechart* child);
    // The first empty slot of the range; nothing when all are taken.
    void AttachChildToFreeSlot(StatechartStateDesc* slotState, Statechart* child);
    Statechart* DetachChild(StatechartStateDesc* slotState);
    void DetachChildFromSlots(StatechartStateDesc* slotState, Statechart* child);
    void DetachAllInSlots(StatechartStateDesc* slotState);
    void DeleteChild(StatechartStateDesc* slotState, Statechart* child);
    void DeleteAllInSlots(StatechartStateDesc* slotState);
    void DeleteAllEmbedded();
    void CollectEmbedded(StatechartStateDesc* slotState, SmallArray<Statechart*>* out) const;
    void StartEmbedded(StatechartState* state);
    void StopEmbedded(StatechartState* state);
    // Same description and pairwise equal embedded statecharts, recursively.
    static bool Equals(const Statechart* a, const Statechart* b);

    StatechartDesc* GetDesc() const { return m_desc; }
    Statechart* GetRoot() const { return m_root; }
    StatechartDispatchData* GetDispatchData() const { return m_dispatchData; }
    int32_t GetDispatchDepth() const { return m_dispatchDepth.load(std::memory_order_relaxed); }
    const SmallArray<StatechartState*>& GetActiveStates() const { return m_activeStates; }
    const SmallArray<StatechartStateDesc*>& GetHistory() const { return m_history; }
    const SmallArray<Statechart*>& GetEmbeddedStatecharts() const { return m_embedded; }
    Statechart* GetEmbeddedParentStatechart() const { return m_embeddedParentStatechart; }
    StatechartStateDesc* GetEmbeddedParentStateDesc() const { return m_embeddedParentStateDesc; }
    StatechartState* GetEmbeddedParentState() const { return m_embeddedParentState; }
    uint8_t GetEmbeddedParentStateIndex() const { return m_embeddedParentStateIndex; }
    void* GetStateMemory() const { return m_stateMemory; }

protected:
    // The generated constructor's table sizing: history and embedded slots
    // (all empty), order ranges and the active-state bits, then Initialize.
    void SetDescription(StatechartDesc* desc, uint32_t historyCount, uint32_t slotCount);

    // Events that no record of the reaction table handled reach the statechart
    // the dispatch runs on (the root for queued events). False when not taken.
    virtual bool HandleEvent(uint16_t id, void* argument);

private:
    bool DispatchWalk(StatechartEventRef* event, DispatchCache* cache);
    void RunEventlessTransitions();
    void ReleaseQueuedEvents();
    void DestroyDispatchData();
    void SetRoot(Statechart* newRoot);
    Statechart* DetachSlot(uint32_t slot);
    bool SlotRange(const StatechartStateDesc* slotState, uint32_t* begin, uint32_t* end) const;
    void AddStateRecords(StatechartState* state);
    void RemoveStateRecords(StatechartState* state);
    uint32_t LowerBoundActive(uint16_t orderBegin) const;
    bool CallFallback(uint16_t id, void* argument);
    template <typename Match>
    bool RemoveMatches(uint32_t id, bool byId, Match match, bool removeAll);

    SmallArray<StatechartState*> m_activeStates; // by OrderBegin; the root state's object first
    StatechartDesc* m_desc = nullptr;
    SmallArray<StatechartStateDesc*> m_history;
    SmallArray<uint64_t> m_stateOrderRanges; // per state Index: begin (low 32 bits), end (high 32 bits)
    Statechart* m_root;
    StatechartState* m_embeddedParentState = nullptr;
    Statechart* m_embeddedParentStatechart = nullptr;
    StatechartStateDesc* m_embeddedParentStateDesc = nullptr;
    SmallArray<Statechart*> m_embedded;
    uint16_t m_embeddedDepth = 0;
    uint8_t m_embeddedParentStateIndex = kNotEmbedded;
    std::atomic<int32_t> m_dispatchDepth{0};
    SmallArray<uint32_t> m_activeStateBits;
    uint32_t m_activeBitCount = 0;
    StatechartDispatchData* m_dispatchData = nullptr;
    void* m_stateMemory = nullptr;
    uint16_t m_handlerSequence = 0;
};

namespace StatechartTypedSend {

template <typename... Args>
int Invoke(uint32_t kind, void* object, uintptr_t function, void* context) {
    auto& arguments = *static_cast<std::tuple<const Args&...>*>(context);
    return std::apply(
        [&](const Args&... a) -> int {
            switch (kind) {
            case StatechartReactionRecord::kListener:
                return reinterpret_cast<int (*)(void*, Args...)>(function)(object, a...);
            case StatechartReactionRecord::kStateMethod:
                return reinterpret_cast<int (*)(StatechartState*, Args...)>(function)(
                    static_cast<StatechartState*>(object), a...);
            default:
                return reinterpret_cast<int (*)(Statechart*, Args...)>(function)(static_cast<Statechart*>(object),
                                                                                 a...);
            }
        },
        arguments);
}

} // namespace StatechartTypedSend

template <typename... Args>
int Statechart::SendTyped(Statechart* const* slot, uint32_t methodId, Args&&... args) {
    // The caller's arguments stay where they are for the whole send (a Handle
    // taken by value by a generated send is its one reference); every handler
    // receives its own copy.
    if (!slot || !*slot)
        return kMethodNoAnswer;
    std::tuple<const std::decay_t<Args>&...> arguments(args...);
    return (*slot)->WalkMethod(methodId, &StatechartTypedSend::Invoke<std::decay_t<Args>...>, &arguments);
}

template <typename T>
StatechartState* StatechartState::CreateInPlace(StatechartStateDesc* desc, Statechart* statechart,
                                                StatechartState* parent) {
    return new (statechart->GetStateData(desc->MemoryStateOffset)) T(desc, statechart, parent);
}
