// One event dispatched on a three-level statechart (a reaction in each of the
// three active states; the innermost answers and the walk skips its ancestors'
// records) beside the same three handlers called through a vector of
// std::function.
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

int g_counter = 0;

class BenchState : public StatechartState {
public:
    using StatechartState::StatechartState;
    void OnEnter(Statechart*) override {}
    void OnExit(Statechart*) override {}
};

void Inner(StatechartState*, StatechartEventRef*) { ++g_counter; }
void Middle(StatechartState*, StatechartEventRef*) { g_counter += 2; }
void Outer(StatechartState*, StatechartEventRef*) { g_counter += 3; }

struct ThreeLevels {
    StatechartDesc desc;
    StatechartStateDesc outer{nullptr}, middle{&outer}, inner{&middle};
    StatechartReaction outerReaction, middleReaction, innerReaction;
    uint16_t event = 0;

    ThreeLevels() {
        event = StatechartDesc::AllocateID(0);
        StatechartStateDesc* states[] = {&outer, &middle, &inner};
        StatechartReaction* reactions[] = {&outerReaction, &middleReaction, &innerReaction};
        void (*actions[])(StatechartState*, StatechartEventRef*) = {&Outer, &Middle, &Inner};
        for (int i = 0; i < 3; ++i) {
            StatechartStateDesc* s = states[i];
            s->Type = i < 2 ? StatechartStateDesc::STATE_TYPE_OR : StatechartStateDesc::STATE_TYPE_ATOMIC;
            s->MemoryStateSize = sizeof(BenchState);
            s->MemoryStateAlignment = alignof(BenchState);
            s->CreateState = &StatechartState::CreateInPlace<BenchState>;
            s->Index = uint16_t(i);
            *reactions[i] = StatechartReaction(s, event, event);
            reactions[i]->Action.Function = actions[i];
            s->Reactions.PushBack(reactions[i]);
            desc.States.PushBack(s);
        }
        outer.SubStates.PushBack(&middle);
        middle.SubStates.PushBack(&inner);
        outer.InitialSubState = &middle;
        middle.InitialSubState = &inner;
        for (uint8_t i : {0, 1, 2, 2, 1, 0})
            desc.StateTraversal.PushBack(i);
        desc.Root = &outer;
        desc.StateCount = 3;
        desc.CreateInstance = []() -> Statechart* { return nullptr; };
        desc.Finalize();
    }
};

class BenchChart : public Statechart {
public:
    explicit BenchChart(StatechartDesc* desc) { SetDescription(desc, 0, 0); }
    ~BenchChart() override { Stop(); }
};

struct Memory {
    Memory() { System::Memory::BootstrapStart(); }
};

void BM_StatechartDispatch(benchmark::State& state) {
    static Memory memory;
    ThreeLevels levels;
    BenchChart chart(&levels.desc);
    chart.Start();
    for (auto _ : state)
        Statechart::SendEvent(&chart, levels.event, nullptr);
    benchmark::DoNotOptimize(g_counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatechartDispatch);

void BM_StatechartDispatchCached(benchmark::State& state) {
    static Memory memory;
    ThreeLevels levels;
    BenchChart chart(&levels.desc);
    chart.Start();
    DispatchCache cache;
    for (auto _ : state)
        Statechart::SendEvent(&chart, levels.event, &cache);
    benchmark::DoNotOptimize(g_counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatechartDispatchCached);

void BM_StdFunctionVector(benchmark::State& state) {
    // The same three handlers, each called once: no ancestor skipping to decide.
    std::vector<std::function<void(StatechartState*, StatechartEventRef*)>> handlers{&Inner, &Middle, &Outer};
    StatechartEventRef event = StatechartEventRef::Plain(1);
    for (auto _ : state)
        for (auto& handler : handlers)
            handler(nullptr, &event);
    benchmark::DoNotOptimize(g_counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdFunctionVector);

} // namespace
