// The task runtime beside oneTBB's flow graph and parallel_for on the same shapes and
// thread counts: hop latency along a chain, fan-out/fan-in, and a parallel-for over
// 100k items. Our runtime's main thread only starts the graph and waits, as the game's
// does; TBB's caller joins its arena.
#include "bench/taskgraph/benchtaskthreads.h"
#include "engine/task/callbacktask.h"
#include "engine/task/jointask.h"
#include "engine/task/polltask.h"
#include "engine/task/taskgroup.h"
#include "engine/task/taskscheduler.h"
#include "engine/task/taskthread.h"
#include "engine/task/threadlocklessptrstackmacrotask.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/thread/threadlocal.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace System;

// The framework's memory and the task threads, for one run.
class Runtime {
public:
    explicit Runtime(int threads) : m_threads(threads) {}

private:
    struct MemoryScope {
        MemoryScope() { System::Memory::BootstrapStart(); }
        ~MemoryScope() { System::Memory::BootstrapStop(); }
    } m_memory;
    BenchTaskThreads m_threads;
};

void Spin(int64_t nanoseconds) {
    if (nanoseconds <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

void WaitFlag(std::atomic<int>& flag) {
    while (flag.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();
    flag.store(0, std::memory_order_relaxed);
}

void SetFlag(void* flag) { static_cast<std::atomic<int>*>(flag)->store(1, std::memory_order_release); }
void Nothing(void*) {}

// Quiet means no thread still finishes a hand-out of the graph's tasks.
template <typename Tasks>
void WaitQuiet(const Tasks& tasks) {
    for (auto& t : tasks)
        while (t->GetHandouts() != 0)
            std::this_thread::yield();
}

constexpr int kChain = 10000;

void Chain_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    std::atomic<int> done{0};
    std::vector<std::unique_ptr<CallbackTask>> tasks;
    for (int i = 0; i < kChain; ++i) {
        tasks.push_back(std::make_unique<CallbackTask>("Hop"));
        tasks.back()->SetCallback(Delegate::Function(i + 1 == kChain ? &SetFlag : &Nothing, &done));
        if (i > 0)
            tasks[size_t(i) - 1]->AddSuccessor(tasks.back().get());
    }
    for (auto _ : state) {
        tasks[0]->Start();
        WaitFlag(done);
    }
    WaitQuiet(tasks);
    state.counters["ns_per_hop"] =
        benchmark::Counter(double(state.iterations()) * kChain, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Chain_Tbb(benchmark::State& state) {
    tbb::task_arena arena(int(state.range(0)));
    arena.execute([&] {
        tbb::flow::graph g;
        std::vector<std::unique_ptr<tbb::flow::continue_node<tbb::flow::continue_msg>>> nodes;
        for (int i = 0; i < kChain; ++i) {
            nodes.push_back(std::make_unique<tbb::flow::continue_node<tbb::flow::continue_msg>>(
                g, [](const tbb::flow::continue_msg&) {}));
            if (i > 0)
                tbb::flow::make_edge(*nodes[size_t(i) - 1], *nodes.back());
        }
        for (auto _ : state) {
            nodes[0]->try_put(tbb::flow::continue_msg());
            g.wait_for_all();
        }
    });
    state.counters["ns_per_hop"] =
        benchmark::Counter(double(state.iterations()) * kChain, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct FanWork {
    int64_t nanoseconds;
};
void Work(void* w) { Spin(static_cast<FanWork*>(w)->nanoseconds); }

void Fan_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    const int width = int(state.range(1));
    FanWork work{state.range(2) * 1000};
    std::atomic<int> done{0};
    JoinTask root;
    CallbackTask end("End");
    end.SetCallback(Delegate::Function(&SetFlag, &done));
    std::vector<std::unique_ptr<CallbackTask>> tasks;
    for (int i = 0; i < width; ++i) {
        tasks.push_back(std::make_unique<CallbackTask>("Fan"));
        tasks.back()->SetCallback(Delegate::Function(&Work, &work));
        root.AddSuccessor(tasks.back().get())->AddSuccessor(&end);
    }
    for (auto _ : state) {
        root.Start();
        WaitFlag(done);
    }
    WaitQuiet(tasks);
    while (end.GetHandouts() != 0)
        std::this_thread::yield();
}

void Fan_Tbb(benchmark::State& state) {
    tbb::task_arena arena(int(state.range(0)));
    const int width = int(state.range(1));
    const int64_t ns = state.range(2) * 1000;
    arena.execute([&] {
        tbb::flow::graph g;
        tbb::flow::broadcast_node<tbb::flow::continue_msg> root(g);
        tbb::flow::continue_node<tbb::flow::continue_msg> end(g, [](const tbb::flow::continue_msg&) {});
        std::vector<std::unique_ptr<tbb::flow::continue_node<tbb::flow::continue_msg>>> nodes;
        for (int i = 0; i < width; ++i) {
            nodes.push_back(std::make_unique<tbb::flow::continue_node<tbb::flow::continue_msg>>(
                g, [ns](const tbb::flow::continue_msg&) { Spin(ns); }));
            tbb::flow::make_edge(root, *nodes.back());
            tbb::flow::make_edge(*nodes.back(), end);
        }
        for (auto _ : state) {
            root.try_put(tbb::flow::continue_msg());
            g.wait_for_all();
        }
    });
}

constexpr int kItems = 100000;

struct Item {
    int64_t nanoseconds;
    uint64_t value;
};

void Touch(void* p) {
    auto* item = static_cast<Item*>(p);
    if (item->nanoseconds > 100) {
        Spin(item->nanoseconds);
        return;
    }
    // About 50 ns of arithmetic.
    uint64_t v = item->value;
    for (int i = 0; i < 20; ++i)
        v = v * 6364136223846793005ull + 1442695040888963407ull;
    item->value = v;
}

void For_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    std::vector<Item> items(kItems, Item{state.range(2), 1});
    std::vector<void*> pointers;
    for (Item& item : items)
        pointers.push_back(&item);
    std::atomic<int> done{0};
    ThreadLocklessPtrStackMacroTask task(&Touch, "For", 1, 255);
    task.SetBatchSize(int32_t(state.range(1)));
    CallbackTask end("End");
    end.SetCallback(Delegate::Function(&SetFlag, &done));
    task.AddSuccessor(&end);
    task.Reserve(kItems, false);
    for (auto _ : state) {
        task.Reserve(kItems, false);
        task.Push(pointers.data(), kItems);
        WaitFlag(done);
    }
    while (task.GetHandouts() != 0 || end.GetHandouts() != 0)
        std::this_thread::yield();
    state.SetItemsProcessed(state.iterations() * kItems);
}

void For_Tbb(benchmark::State& state) {
    tbb::task_arena arena(int(state.range(0)));
    std::vector<Item> items(kItems, Item{state.range(2), 1});
    const size_t grain = size_t(state.range(1));
    arena.execute([&] {
        for (auto _ : state) {
            auto body = [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i != r.end(); ++i)
                    Touch(&items[i]);
            };
            if (grain == 0)
                tbb::parallel_for(tbb::blocked_range<size_t>(0, kItems), body, tbb::auto_partitioner());
            else
                tbb::parallel_for(tbb::blocked_range<size_t>(0, kItems, grain), body, tbb::simple_partitioner());
        }
    });
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Wake latency: from Start (or TBB's enqueue) to the start of the work, with every
// worker asleep; p50 and p99 over the iterations.
struct Stamp {
    std::atomic<int64_t> at{0};
};
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void StampNow(void* s) { static_cast<Stamp*>(s)->at.store(NowNs(), std::memory_order_release); }

void ReportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

void Wake_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    Stamp stamp;
    CallbackTask task("Wake");
    task.SetCallback(Delegate::Function(&StampNow, &stamp));
    std::vector<double> samples;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // every thread asleep
        stamp.at = 0;
        const int64_t start = NowNs();
        task.Start();
        while (stamp.at.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        const double us = double(stamp.at.load() - start) / 1000.0;
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        while (task.GetHandouts() != 0)
            std::this_thread::yield();
    }
    ReportPercentiles(state, samples);
}

void Wake_Tbb(benchmark::State& state) {
    tbb::task_arena arena(int(state.range(0)), 0);
    Stamp stamp;
    std::vector<double> samples;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stamp.at = 0;
        const int64_t start = NowNs();
        arena.enqueue([&stamp] { StampNow(&stamp); });
        while (stamp.at.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        const double us = double(stamp.at.load() - start) / 1000.0;
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    ReportPercentiles(state, samples);
}

// Processor time the idle task threads burn while one poll task is pending.
bool Never(void* stop) { return static_cast<std::atomic<int>*>(stop)->load() != 0; }

void PollSpin_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    std::atomic<int> stop{0};
    PollTask poll;
    poll.SetCondition(Delegate::Condition(&Never, &stop));
    double cpuPerWall = 0;
    for (auto _ : state) {
        stop = 0;
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        poll.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuPerWall = cpu / wall;
        stop = 1;
        while (poll.GetState() != Task::kUnscheduled)
            std::this_thread::yield();
    }
    state.counters["cpus_busy"] = cpuPerWall;
}

// Frame-shaped replay: a graphic chain and an engine chain of callback tasks joined
// at the end, and a world pipeline of N worlds x 9 conditional groups whose bodies are
// tiny macro tasks (8 items), linked with ChainAfter and prepared every frame.
constexpr int kGroups = 9, kListItems = 8, kEngineChain = 24;

struct ReplayWorld {
    ConditionalTaskGroup groups[kGroups];
    std::unique_ptr<ThreadLocklessPtrStackMacroTask> lists[kGroups];
    Item items[kGroups][kListItems];
    void* pointers[kGroups][kListItems];
    ReplayWorld() {
        for (int g = 0; g < kGroups; ++g) {
            lists[g] = std::make_unique<ThreadLocklessPtrStackMacroTask>(&Touch, "List", 1, 255);
            lists[g]->Reserve(kListItems, false);
            for (int i = 0; i < kListItems; ++i) {
                items[g][i] = Item{50, uint64_t(i)};
                pointers[g][i] = &items[g][i];
            }
            groups[g].Add(lists[g].get());
            groups[g].SetCondition(Delegate::Condition([](void*) { return true; }, this));
        }
    }
    // Producer side of a frame: every list gets its items while its gate is closed.
    void Fill() {
        for (int g = 0; g < kGroups; ++g) {
            lists[g]->Reserve(kListItems, false);
            lists[g]->Push(pointers[g], kListItems);
        }
    }
};

struct Replay {
    CallbackTask begin{"Begin"}, graphic1{"Graphic1"}, graphic2{"Graphic2"}, link{"Link"}, end{"End"};
    std::vector<std::unique_ptr<CallbackTask>> engine;
    JoinTask head, afterWorlds;
    std::vector<std::unique_ptr<ReplayWorld>> worlds;
    std::atomic<int> done{0};

    explicit Replay(int n) {
        for (int w = 0; w < n; ++w)
            worlds.push_back(std::make_unique<ReplayWorld>());
        begin.AddSuccessor(&graphic1)->AddSuccessor(&graphic2)->AddSuccessor(&end);
        Task* p = &begin;
        for (int i = 0; i < kEngineChain; ++i) {
            engine.push_back(std::make_unique<CallbackTask>("Engine"));
            p = p->AddSuccessor(engine.back().get());
        }
        p->AddSuccessor(&link)->AddSuccessor(&end);
        afterWorlds.AddSuccessor(&end);
        link.SetCallback(Delegate::Member<Replay, &Replay::Link>(this));
        end.SetCallback(Delegate::Member<Replay, &Replay::End>(this));
    }
    void Link() {
        Task* t = &head;
        for (int g = 0; g < kGroups; ++g)
            for (auto& w : worlds)
                t = w->groups[g].ChainAfter(t);
        t->AddSuccessor(&afterWorlds);
        link.AddSuccessor(&head);
        link.Prepare(true, &link);
        // Filled once their gates are closed, so the pushes do not schedule them.
        for (auto& w : worlds)
            w->Fill();
        link.ReleaseSuccessors();
    }
    void End() {
        head.ClearSuccessors();
        for (auto& w : worlds)
            for (int g = 0; g < kGroups; ++g)
                w->groups[g].Exit()->ClearSuccessors();
        link.ClearSuccessors();
        link.AddSuccessor(&end);
        done.store(1, std::memory_order_release);
    }
};

void Frame_Tasks(benchmark::State& state) {
    Runtime runtime(int(state.range(0)));
    Replay replay(int(state.range(1)));
    for (auto _ : state) {
        replay.begin.Start();
        WaitFlag(replay.done);
    }
    // No thread may still finish a hand-out when the graph goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.SetItemsProcessed(state.iterations());
}

// The twin is built once; the group bodies are always taken (the flow graph has no
// skip), each a continue node over the world's eight items.
void Frame_Tbb(benchmark::State& state) {
    using Node = tbb::flow::continue_node<tbb::flow::continue_msg>;
    tbb::task_arena arena(int(state.range(0)));
    const int n = int(state.range(1));
    std::vector<Item> items(size_t(n) * kGroups * kListItems, Item{50, 1});
    arena.execute([&] {
        tbb::flow::graph g;
        auto none = [](const tbb::flow::continue_msg&) {};
        tbb::flow::broadcast_node<tbb::flow::continue_msg> begin(g);
        std::vector<std::unique_ptr<Node>> nodes;
        auto add = [&](auto body) {
            nodes.push_back(std::make_unique<Node>(g, body));
            return nodes.back().get();
        };
        Node* end = add(none);
        Node* g2 = add(none);
        Node* g1 = add(none);
        tbb::flow::make_edge(begin, *g1);
        tbb::flow::make_edge(*g1, *g2);
        tbb::flow::make_edge(*g2, *end);
        Node* p = nullptr;
        for (int i = 0; i < kEngineChain; ++i) {
            Node* e = add(none);
            if (p)
                tbb::flow::make_edge(*p, *e);
            else
                tbb::flow::make_edge(begin, *e);
            p = e;
        }
        tbb::flow::make_edge(*p, *end);
        for (int grp = 0; grp < kGroups; ++grp)
            for (int w = 0; w < n; ++w) {
                Item* block = &items[(size_t(w) * kGroups + size_t(grp)) * kListItems];
                Node* entry = add(none);
                Node* body = add([block](const tbb::flow::continue_msg&) {
                    tbb::parallel_for(0, kListItems, [block](int i) { Touch(&block[i]); });
                });
                Node* exit = add(none);
                tbb::flow::make_edge(*p, *entry);
                tbb::flow::make_edge(*entry, *body);
                tbb::flow::make_edge(*body, *exit);
                p = exit;
            }
        tbb::flow::make_edge(*p, *end);
        for (auto _ : state) {
            begin.try_put(tbb::flow::continue_msg());
            g.wait_for_all();
        }
    });
    state.SetItemsProcessed(state.iterations());
}

void ChainArgs(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2, 4, 8})
        b->Arg(threads);
    b->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
}
void FanArgs(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2, 4, 8})
        for (int width : {64, 256, 1024})
            for (int micros : {0, 1, 10})
                b->Args({threads, width, micros});
    b->ArgNames({"threads", "width", "us"})->UseRealTime()->Unit(benchmark::kMicrosecond);
}
// Batch (our runtime) or grain (TBB, 0 = auto partitioner); item work in ns.
void ForArgs(benchmark::internal::Benchmark* b, bool autoPartitioner) {
    for (int threads : {1, 8})
        for (int batch : {1, 4, 200})
            for (int ns : {50, 1000})
                b->Args({threads, batch, ns});
    if (autoPartitioner)
        for (int threads : {1, 8})
            for (int ns : {50, 1000})
                b->Args({threads, 0, ns});
    b->ArgNames({"threads", "batch", "ns"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Chain_Tasks)->Apply(ChainArgs);
BENCHMARK(Chain_Tbb)->Apply(ChainArgs);
BENCHMARK(Fan_Tasks)->Apply(FanArgs);
BENCHMARK(Fan_Tbb)->Apply(FanArgs);
BENCHMARK(For_Tasks)->Apply([](benchmark::internal::Benchmark* b) { ForArgs(b, false); });
BENCHMARK(For_Tbb)->Apply([](benchmark::internal::Benchmark* b) { ForArgs(b, true); });

BENCHMARK(Frame_Tasks)->ArgsProduct({{1, 8}, {1, 4, 16}})->ArgNames({"threads", "worlds"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_Tbb)->ArgsProduct({{1, 8}, {1, 4, 16}})->ArgNames({"threads", "worlds"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Wake_Tasks)->Arg(1)->Arg(8)->ArgName("threads")->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(Wake_Tbb)->Arg(1)->Arg(8)->ArgName("threads")->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(PollSpin_Tasks)->Arg(1)->Arg(2)->Arg(8)->ArgName("threads")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
