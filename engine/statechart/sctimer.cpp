#include "engine/statechart/sctimer.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/statechart/statechartmanager.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/clock.h"

#include <cstddef>
#include <iterator>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor ScTimer::s_properties[] = {
    {0, Crc32::HashStringConst("StartTime"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat, 0),
     PropertyDescriptor::MakeLocation(offsetof(ScTimer, StartTime)), nullptr, nullptr, 0},
};

constinit ClassDescriptor ScTimer::s_classDescriptor = Engine::DescribeClass<ScTimer>(
    "ScTimer", Statechart::kClassID, 0, s_properties, uint32_t(std::size(s_properties)));

void ScTimer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

uint32_t ScTimer::TriggerStart = 0;
uint32_t ScTimer::TriggerStop = 0;
uint32_t ScTimer::TriggerElapsed = 0;
uint32_t ScTimer::TriggerPause = 0;
uint32_t ScTimer::TimerUpdate = 0;

namespace {

// States in tree order; the regions of TimerRegions are Watch, Freeze, Countdown.
enum ScTimerStateName : uint32_t {
    kTimerRoot,
    kTimerRegions,
    kCountdownRegion,
    kCounting,
    kIdle,
    kFreezeRegion,
    kLive,
    kFrozen,
    kWatchRegion,
    kNotWatching,
    kWatching,
    kScTimerStateCount
};

class ScTimerPlainState : public StatechartState {
public:
    using StatechartState::StatechartState;
    void OnEnter(Statechart*) override {}
    void OnExit(Statechart*) override {}
};

class ScTimerCountingState : public ScTimerPlainState {
public:
    using ScTimerPlainState::ScTimerPlainState;
    void OnEnter(Statechart* statechart) override {
        auto* timer = static_cast<ScTimer*>(statechart);
        timer->GetTimer().Start(timer->StartTime);
    }
};

class ScTimerFrozenState : public ScTimerPlainState {
public:
    using ScTimerPlainState::ScTimerPlainState;
    void OnEnter(Statechart* statechart) override { static_cast<ScTimer*>(statechart)->GetTimer().Pause(); }
};

// Watching's reaction on TimerUpdate: the elapse check. The dispatch is in
// progress, so the event waits in the root's queue until it ends.
void ScTimerCheckElapsed(StatechartState* state, StatechartEventRef*) {
    auto* timer = static_cast<ScTimer*>(state->GetStatechart());
    if (timer->GetTimer().IsElapsed())
        timer->SendEvent(uint16_t(ScTimer::TriggerElapsed), nullptr);
}

struct ScTimerDescription {
    StatechartDesc desc;
    StatechartStateDesc states[kScTimerStateCount];
    StatechartTransition transitions[10];
    StatechartReaction reaction;
};

ScTimerDescription* g_scTimerDescription = nullptr;
ScTimer::WorldClockQuery g_scTimerWorldClock = nullptr;

Statechart* CreateScTimerInstance() { return static_cast<ScTimer*>(Engine::CreateInstance<ScTimer>(0, nullptr)); }

void ScTimerTour(StatechartDesc* desc, StatechartStateDesc* state) {
    state->Index = uint16_t(desc->States.GetSize());
    desc->States.PushBack(state);
    desc->StateTraversal.PushBack(uint8_t(state->Index));
    for (StatechartStateDesc* child : state->SubStates)
        ScTimerTour(desc, child);
    desc->StateTraversal.PushBack(uint8_t(state->Index));
}

} // namespace

void ScTimer::RegisterStatechart() {
    if (g_scTimerDescription)
        return;
    auto* d = System::Memory::NewObject<ScTimerDescription>(nullptr);
    if (!d)
        return;
    g_scTimerDescription = d;
    d->desc.Id = kClassID;

    // Ids in the order of the description's id variables.
    TriggerStart = StatechartDesc::AllocateID(0xCA896887u);
    TriggerStop = StatechartDesc::AllocateID(0x4C4D3101u);
    TriggerElapsed = StatechartDesc::AllocateID(0x60EAF23Fu);
    TriggerPause = StatechartDesc::AllocateID(0x826AAFE5u);
    TimerUpdate = StatechartDesc::AllocateID(0x8B2E3C41u);

    struct StateSpec {
        const char* name;
        ScTimerStateName parent;
        StatechartStateDesc::StateType type;
        StatechartStateDesc::CreateStateFunction create;
    };
    constexpr auto kAtomic = StatechartStateDesc::STATE_TYPE_ATOMIC;
    constexpr auto kOr = StatechartStateDesc::STATE_TYPE_OR;
    const auto plain = &StatechartState::CreateInPlace<ScTimerPlainState>;
    const StateSpec specs[kScTimerStateCount] = {
        {"TimerRoot", kScTimerStateCount, kOr, plain},
        {"TimerRegions", kTimerRoot, StatechartStateDesc::STATE_TYPE_AND, plain},
        {"CountdownRegion", kTimerRegions, kOr, plain},
        {"Counting", kCountdownRegion, kAtomic, &StatechartState::CreateInPlace<ScTimerCountingState>},
        {"Idle", kCountdownRegion, kAtomic, plain},
        {"FreezeRegion", kTimerRegions, kOr, plain},
        {"Live", kFreezeRegion, kAtomic, plain},
        {"Frozen", kFreezeRegion, kAtomic, &StatechartState::CreateInPlace<ScTimerFrozenState>},
        {"WatchRegion", kTimerRegions, kOr, plain},
        {"NotWatching", kWatchRegion, kAtomic, plain},
        {"Watching", kWatchRegion, kAtomic, plain},
    };
    for (uint32_t i = 0; i < kScTimerStateCount; ++i) {
        StatechartStateDesc& state = d->states[i];
        state.Type = specs[i].type;
        state.CreateState = specs[i].create;
        state.MemoryStateSize = uint16_t(sizeof(ScTimerPlainState));
        state.MemoryStateAlignment = uint16_t(alignof(ScTimerPlainState));
        state.Id = i == kTimerRoot ? kClassID : Crc32::HashString(specs[i].name);
        if (specs[i].parent != kScTimerStateCount) {
            state.Parent = &d->states[specs[i].parent];
            state.Depth = uint16_t(state.Parent->Depth + 1);
        }
    }
    // Children in their parents' order; OR states name their initial child.
    const ScTimerStateName children[][3] = {
        {kTimerRegions, kScTimerStateCount, kScTimerStateCount},
        {kWatchRegion, kFreezeRegion, kCountdownRegion},
        {kCounting, kIdle, kScTimerStateCount},
        {kLive, kFrozen, kScTimerStateCount},
        {kNotWatching, kWatching, kScTimerStateCount},
    };
    const ScTimerStateName parents[] = {kTimerRoot, kTimerRegions, kCountdownRegion, kFreezeRegion, kWatchRegion};
    for (uint32_t p = 0; p < std::size(parents); ++p)
        for (uint32_t c = 0; c < 3 && children[p][c] != kScTimerStateCount; ++c) {
            d->states[children[p][c]].Priority = uint16_t(c);
            d->states[parents[p]].SubStates.PushBack(&d->states[children[p][c]]);
        }
    d->states[kTimerRoot].InitialSubState = &d->states[kTimerRegions];
    d->states[kCountdownRegion].InitialSubState = &d->states[kIdle];
    d->states[kFreezeRegion].InitialSubState = &d->states[kLive];
    d->states[kWatchRegion].InitialSubState = &d->states[kNotWatching];

    struct TransitionSpec {
        ScTimerStateName source;
        uint32_t event;
        ScTimerStateName destination;
    };
    const TransitionSpec transitions[10] = {
        {kIdle, TriggerStart, kCounting},          {kFrozen, TriggerStart, kLive},
        {kNotWatching, TriggerStart, kWatching},   {kFrozen, TriggerStop, kLive},
        {kWatching, TriggerStop, kNotWatching},    {kCounting, TriggerElapsed, kIdle},
        {kWatching, TriggerElapsed, kNotWatching}, {kCounting, TriggerPause, kIdle},
        {kLive, TriggerPause, kFrozen},            {kWatching, TriggerPause, kNotWatching},
    };
    for (uint32_t i = 0; i < 10; ++i) {
        StatechartTransition& t = d->transitions[i];
        t.ParentState = &d->states[transitions[i].source];
        t.FirstEvent = t.LastEvent = uint16_t(transitions[i].event);
        t.Destination = &d->states[transitions[i].destination];
        t.ParentState->Transitions.PushBack(&t);
    }
    d->reaction.ParentState = &d->states[kWatching];
    d->reaction.FirstEvent = d->reaction.LastEvent = uint16_t(TimerUpdate);
    d->reaction.Action.Function = &ScTimerCheckElapsed;
    d->states[kWatching].Reactions.PushBack(&d->reaction);

    d->desc.Root = &d->states[kTimerRoot];
    d->desc.CreateInstance = &CreateScTimerInstance;
    ScTimerTour(&d->desc, d->desc.Root);
    d->desc.StateCount = uint16_t(d->desc.States.GetSize());
    d->desc.Finalize();
    if (StatechartManager* manager = StatechartManager::Get())
        manager->RegisterDesc(&d->desc);
}

StatechartDesc* ScTimer::GetDesc() { return g_scTimerDescription ? &g_scTimerDescription->desc : nullptr; }

void ScTimer::UnregisterStatechart() {
    if (!g_scTimerDescription)
        return;
    if (StatechartManager* manager = StatechartManager::Get())
        manager->UnregisterDesc(&g_scTimerDescription->desc);
    System::Memory::DeleteObject(g_scTimerDescription);
    g_scTimerDescription = nullptr;
    TriggerStart = TriggerStop = TriggerElapsed = TriggerPause = TimerUpdate = 0;
}

void ScTimer::SetWorldClockQuery(WorldClockQuery query) { g_scTimerWorldClock = query; }

ScTimer::ScTimer() {
    if (StatechartDesc* desc = GetDesc())
        SetDescription(desc, 0, 0);
}

ScTimer::~ScTimer() {
    if (IsRunning())
        Stop();
}

Object* ScTimer::Clone(Object* destination) const {
    ScTimer* copy = destination ? new (destination) ScTimer()
                                : static_cast<ScTimer*>(Engine::CreateInstance<ScTimer>(0, nullptr));
    if (!copy)
        return nullptr;
    Statechart::Clone(copy);
    copy->StartTime = StartTime;
    return copy;
}

void ScTimer::OnStart() {
    const System::Clock* clock = g_scTimerWorldClock ? g_scTimerWorldClock() : nullptr;
    m_timer.SetClock(clock ? clock : System::GetGlobalClock());
    m_timer.Start(0.0f);
}
