// One event dispatched on a three-level statechart (a reaction in each of the
// three active states; the innermost answers and the walk skips its ancestors'
// records) beside the same three handlers called through a vector of
// std::function.
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// A typed send to n connected handlers that all pass on, beside the same
// handlers called through a vector of std::function.
int PassOn(void* object, void*) {
    ++*static_cast<int*>(object);
    return kMethodNotHandled;
}

void BM_TypedSend(benchmark::State& state) {
    static Memory memory;
    ThreeLevels levels;
    BenchChart chart(&levels.desc);
    chart.Start();
    const uint32_t method = StatechartDesc::AllocateID(0);
    std::vector<int> objects(size_t(state.range(0)), 0);
    for (int& object : objects)
        chart.AddListener(1, method, &object, &PassOn);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.SendMethod(method, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypedSend)->Arg(1)->Arg(4)->Arg(16);

void BM_TypedSendStdFunctionVector(benchmark::State& state) {
    std::vector<int> objects(size_t(state.range(0)), 0);
    std::vector<std::function<int(int)>> handlers;
    for (int& object : objects)
        handlers.push_back([&object](int) { return PassOn(&object, nullptr); });
    for (auto _ : state) {
        int result = kMethodNoAnswer;
        for (auto& handler : handlers)
            if ((result = handler(0)) != kMethodNotHandled)
                break;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypedSendStdFunctionVector)->Arg(1)->Arg(4)->Arg(16);

// One general event on a table of about 1,000 records (the three reactions
// among listeners of other ids), with and without a send site's cache.
void BM_DispatchLargeTable(benchmark::State& state) {
    static Memory memory;
    ThreeLevels levels;
    BenchChart chart(&levels.desc);
    chart.Start();
    static int object = 0;
    for (uint32_t i = 0; i < 997; ++i) {
        uint32_t id = (i * 61u) % 60000u + 1u;
        if (id == levels.event)
            ++id;
        chart.AddListener(1, id, &object, &PassOn);
    }
    ReactionLookupCache cache;
    ReactionLookupCache* site = state.range(0) ? &cache : nullptr;
    for (auto _ : state)
        Statechart::SendEvent(&chart, levels.event, site);
    benchmark::DoNotOptimize(g_counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchLargeTable)->ArgName("cached")->Arg(0)->Arg(1);

// Merging n appended records into a sorted prefix of 10,000, beside sorting
// the whole array.
StatechartReactionRecord BenchRecord(uint32_t i) {
    const uint32_t id = (i * 2654435761u) % 50000u + 1u;
    return StatechartReactionRecord{i & 0xFFFFu, StatechartReactionRecord::MakeKey(id, StatechartReactionRecord::kListener),
                                    nullptr, 0, 0, 0};
}

void BM_CommitIntoPrefix(benchmark::State& state) {
    static Memory memory;
    const uint32_t added = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        StatechartReactionTable table(nullptr);
        for (uint32_t i = 0; i < 10000; ++i)
            table.Append(BenchRecord(i));
        table.Commit(false);
        for (uint32_t i = 0; i < added; ++i)
            table.Append(BenchRecord(10000 + i));
        state.ResumeTiming();
        table.Commit(false);
        benchmark::DoNotOptimize(table.GetSortedCount());
    }
}
BENCHMARK(BM_CommitIntoPrefix)->Arg(32)->Arg(1000);

void BM_CommitStdSort(benchmark::State& state) {
    const uint32_t added = uint32_t(state.range(0));
    std::vector<StatechartReactionRecord> records;
    for (auto _ : state) {
        state.PauseTiming();
        records.clear();
        for (uint32_t i = 0; i < 10000 + added; ++i)
            records.push_back(BenchRecord(i));
        state.ResumeTiming();
        std::sort(records.begin(), records.end(), [](const StatechartReactionRecord& a, const StatechartReactionRecord& b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_CommitStdSort)->Arg(32)->Arg(1000);

} // namespace
