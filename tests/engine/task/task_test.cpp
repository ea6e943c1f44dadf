#include "engine/task/branchingtask.h"
#include "engine/task/jointask.h"
#include "engine/task/taskgroup.h"
#include "tasktestsupport.h"

#include "kestle/thread/event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <sstream>

using namespace System;
using TaskTest::RecordTask;

namespace {

// A join that counts how often its last gate opened.
class CountingJoin : public JoinTask {
public:
    void Schedule() override {
        ++schedules;
        JoinTask::Schedule();
    }
    int schedules = 0;
};

TEST(Task, NamesAndMaxWorkers) {
    struct Case {
        const char* name;
        uint32_t maxWorkers;
        int32_t expectedWorkers;
    } cases[] = {{"Named", 255, 8}, {nullptr, 3, 3}, {"x", 0x103, 3}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWorkers);
        CountingJoin probe;
        struct T : Task {
            using Task::Task;
            bool IsEmpty() override { return false; }
        } task(1, c.maxWorkers, c.name);
        EXPECT_EQ(task.GetMaxWorkers(), c.expectedWorkers);
        EXPECT_EQ(task.GetName(), c.name);
        EXPECT_EQ(task.GetProfilingName(), c.name);
    }
    JoinTask join;
    join.SetName("J");
    EXPECT_STREQ(join.GetName(), "J");
    EXPECT_STREQ(join.GetProfilingName(), "J") << "SetName on a task without a profiling name sets both";
    JoinTask other;
    other.SetProfilingName("P");
    EXPECT_STREQ(other.GetProfilingName(), "P");
    EXPECT_EQ(other.GetName(), nullptr) << "a task constructed without a name keeps none";
}

TEST(Task, DiamondPreparedFromRootGivesTheJoinTwoGatesAndSchedulesItOnce) {
    JoinTask a, b, c;
    CountingJoin d;
    a.AddSuccessor(&b);
    a.AddSuccessor(&c);
    b.AddSuccessor(&d);
    c.AddSuccessor(&d);
    a.Prepare(false, nullptr);
    EXPECT_EQ(d.GetGateCount(), 2);
    EXPECT_EQ(b.GetGateCount(), 1);
    a.Prepare(false, nullptr);
    EXPECT_EQ(d.GetGateCount(), 2) << "a second prepare in the same run adds nothing";
    a.GetDependents().Release();
    EXPECT_EQ(d.schedules, 1);
    EXPECT_EQ(d.GetGateCount(), 0);
}

// Skips propagate below a dropped gate without executing anything; a join below
// both sides of a branch runs once, after the side taken.
TEST(Task, BranchSkipsTheSideNotTakenBeforeReleasingTheOther) {
    for (bool condition : {true, false}) {
        SCOPED_TRACE(condition);
        bool value = condition;
        BranchingTask q;
        JoinTask t1, t2, f1, f2;
        CountingJoin join;
        q.SetCondition(Delegate::Condition([](void* v) { return *static_cast<bool*>(v); }, &value), &t1, &f1);
        t1.AddSuccessor(&t2)->AddSuccessor(&join);
        f1.AddSuccessor(&f2)->AddSuccessor(&join);
        TaskTest::AssertRecorder asserts;
        EXPECT_FALSE(q.Start());
        EXPECT_EQ(join.schedules, 1);
        EXPECT_EQ(asserts.Count(), 0);
        EXPECT_EQ(join.GetGateCount(), 0);
        EXPECT_FALSE((condition ? f2 : t2).GetDependents().IsArmed()) << "the side not taken was skipped";
    }
}

// A join fed by a branch side not taken and by an independent chain, the order
// injected by two stand-alone gate lists: drop before open runs the join; open
// before drop skips it, writes the trace line and asserts.
TEST(Task, JoinSkippedOnlyWhenItsLastGateIsDropped) {
    for (bool dropFirst : {true, false}) {
        SCOPED_TRACE(dropFirst);
        bool taken = true;
        BranchingTask q;
        q.SetName("Q");
        JoinTask other, chain;
        chain.SetName("C");
        CountingJoin join;
        join.SetName("J");
        q.SetCondition(Delegate::Condition([](void* v) { return *static_cast<bool*>(v); }, &taken), &other, &join);
        chain.AddSuccessor(&join);
        DependentList latchQ, latchC;
        latchQ.LockedAdd(&q);
        latchC.LockedAdd(&chain);
        latchQ.LockedArm();
        latchC.LockedArm();
        q.Prepare(false, nullptr);
        chain.Prepare(false, nullptr);
        ASSERT_EQ(join.GetGateCount(), 2);
        TaskTest::AssertRecorder asserts;
        TaskTest::TraceRecorder trace;
        if (dropFirst) {
            latchQ.LockedRelease();
            latchC.LockedRelease();
            EXPECT_EQ(join.schedules, 1);
            EXPECT_EQ(asserts.Count(), 0);
            EXPECT_EQ(trace.Text(), "");
        } else {
            latchC.LockedRelease();
            latchQ.LockedRelease();
            EXPECT_EQ(join.schedules, 0) << "skipped although C executed";
            EXPECT_EQ(asserts.Count(), 1);
            EXPECT_EQ(trace.Text(), "task 'J' skipped: gate of 'Q' dropped after gate of 'C' opened\n");
        }
        latchQ.LockedRelease();
        EXPECT_EQ(join.GetGateCount(), 0);
    }
}

#ifndef NDEBUG
int32_t AbortingHandler(const char*, const char*, const char*, uint32_t, void*) { std::abort(); }

void SkipAfterOpen() {
    Kestle::SetAssertHandler(&AbortingHandler);
    JoinTask a, b;
    CountingJoin j;
    j.AddGate(&a);
    j.AddGate(&b);
    j.OpenGate(&a);
    j.DropGate(&b);
}

TEST(TaskDeathTest, SkipAfterOpenAssertsInDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SkipAfterOpen(), "");
}
#endif

TEST(Task, StartOnARootQueuesItOnceAndClearOnArmedListIsRefused) {
    TaskTest::Recorder recorder;
    RecordTask root(&recorder, "Root");
    JoinTask after;
    root.AddSuccessor(&after);
    EXPECT_TRUE(root.Start()) << "queued";
    EXPECT_EQ(root.GetState(), Task::kScheduled);
    EXPECT_TRUE(root.Start()) << "a second Start while Scheduled changes nothing";
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 1u);
    {
        TaskTest::AssertRecorder asserts;
        root.ClearSuccessors();
        EXPECT_EQ(asserts.Count(), 1);
        EXPECT_EQ(root.GetDependents().GetSize(), 1u) << "an armed list keeps its dependents";
    }
    TaskThread thread;
    Task* task = GetTaskScheduler()->GetTask(&thread);
    ASSERT_EQ(task, &root);
    thread.RunTask(task);
    EXPECT_EQ(root.runs, 1);
    EXPECT_EQ(root.GetState(), Task::kUnscheduled);
    EXPECT_EQ(after.GetGateCount(), 0);
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 0u);
    GetTaskScheduler()->Reset();
}

TEST(Task, AddAndRemoveSuccessorOnArmedListsAndDestruction) {
    // Added to an armed list: the gate arrives at once.
    JoinTask a;
    CountingJoin late;
    JoinTask sink;
    a.AddSuccessor(&sink);
    a.Prepare(false, nullptr);
    a.AddSuccessor(&late);
    EXPECT_EQ(late.GetGateCount(), 1);
    a.GetDependents().Release();
    EXPECT_EQ(late.schedules, 1);

    // Removed from (or destroyed on) an armed list: its gate is dropped and the skip
    // propagates below it.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        JoinTask root;
        auto* middle = new JoinTask;
        CountingJoin end;
        root.AddSuccessor(middle)->AddSuccessor(&end);
        root.AddSuccessor(&end);
        root.Prepare(false, nullptr);
        EXPECT_EQ(end.GetGateCount(), 2);
        if (destroy) {
            delete middle;
            middle = nullptr;
        } else {
            EXPECT_TRUE(root.RemoveSuccessor(middle));
        }
        EXPECT_EQ(end.GetGateCount(), 1);
        EXPECT_EQ(root.GetDependents().GetSize(), 1u);
        root.GetDependents().Release();
        EXPECT_EQ(end.schedules, 1);
        delete middle;
    }
}

TEST(Task, ValidateChainAndDump) {
    JoinTask a, b, c, d;
    a.SetName("A");
    b.SetName("B");
    c.SetName("C");
    d.SetName("D");
    a.AddSuccessor(&b)->AddSuccessor(&d);
    a.AddSuccessor(&c)->AddSuccessor(&d);
    TaskTest::TraceRecorder trace;
    EXPECT_TRUE(a.ValidateChain(&d));
    EXPECT_EQ(trace.Text(), "");
    JoinTask dead;
    dead.SetName("Dead");
    c.AddSuccessor(&dead);
    EXPECT_FALSE(a.ValidateChain(&d));
    EXPECT_EQ(trace.Text(), "m_DependentTasks.Size() == 0\nerror in task: Dead\nerror in task: C\nerror in task: A\n");
    c.RemoveSuccessor(&dead);
    d.AddSuccessor(&a);
    EXPECT_FALSE(a.ValidateChain(&c)) << "a cycle fails";
    d.RemoveSuccessor(&a);

    TaskTest::TraceRecorder dump;
    a.Dump(0);
    const std::string& text = dump.Text();
    EXPECT_EQ(text.rfind("----------------------------\n0- A(0x", 0), 0u) << text;
    EXPECT_NE(text.find("):Unscheduled GateCount:0 Working: 0  \n"), std::string::npos) << text;
    EXPECT_NE(text.find("2-   D(0x"), std::string::npos);
    EXPECT_NE(text.find("Already displayed, Childcut"), std::string::npos) << "D reached twice prints once";
    EXPECT_NE(text.find("2-   D: Has no dependents\n"), std::string::npos);

    TaskTest::TraceRecorder dot;
    a.DumpDot();
    EXPECT_EQ(dot.Text().rfind("digraph tasks {\n", 0), 0u);
    EXPECT_EQ(std::count(dot.Text().begin(), dot.Text().end(), '>'), 4) << dot.Text();
}

// The gate protocol on task threads: graphs described as text, run many times on
// 1, 2 and 8 threads; executed sets and the partial order of the edges checked.
//   A>B      edge        Q=1 / Q=0  Q is a branch with that condition
//   Q+>B     TRUE edge   Q->B       FALSE edge
//   G{B,C}=1 conditional group with bodies B, C (as a source G is its exit)
//   A@0      A pinned to thread 0 with the Graphic role
struct GraphRow {
    const char* name;
    const char* graph;
    const char* executed;
};

class Graph {
public:
    explicit Graph(const char* text) {
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            size_t p;
            if ((p = token.find('{')) != std::string::npos) {
                auto group = std::make_unique<ConditionalTaskGroup>();
                bool* value = &m_conditions[token.substr(0, p)];
                *value = token.back() == '1';
                group->SetCondition(Delegate::Condition([](void* v) { return *static_cast<bool*>(v); }, value));
                std::string bodies = token.substr(p + 1, token.find('}') - p - 1);
                for (char b : bodies)
                    if (b != ',')
                        group->Add(Node(std::string(1, b)));
                m_groups[token.substr(0, p)] = std::move(group);
            } else if ((p = token.find('=')) != std::string::npos) {
                Branch(token.substr(0, p))->SetCondition(Delegate::Condition(
                    [](void* v) { return *static_cast<bool*>(v); }, &(m_conditions[token.substr(0, p)] =
                                                                          token[p + 1] == '1')));
            } else if ((p = token.find('@')) != std::string::npos) {
                m_pinned.push_back(token.substr(0, p));
            } else if ((p = token.find('>')) != std::string::npos) {
                std::string from = token.substr(0, p), to = token.substr(p + 1);
                if (from.back() == '+' || from.back() == '-') {
                    const bool flag = from.back() == '+';
                    from.pop_back();
                    Branch(from)->AddBranch(flag, Target(to));
                } else {
                    Source(from)->AddSuccessor(Target(to));
                }
                m_edges.emplace_back(from, to);
            }
        }
    }
    void Pin(TaskThread* thread) {
        for (const std::string& name : m_pinned) {
            m_tasks[name]->SetPinnedThread(thread);
            m_tasks[name]->SetThreadRole(1);
        }
    }
    RecordTask* Node(const std::string& name) {
        auto& slot = m_tasks[name];
        if (!slot) {
            m_names.push_back(name);
            slot = std::make_unique<RecordTask>(&m_recorder, m_names.back().c_str());
        }
        return slot.get();
    }
    BranchingTask* Branch(const std::string& name) {
        auto& slot = m_branches[name];
        if (!slot)
            slot = std::make_unique<BranchingTask>();
        return slot.get();
    }
    Task* Source(const std::string& name) {
        if (m_branches.count(name))
            return m_branches[name].get();
        if (m_groups.count(name))
            return m_groups[name]->Exit();
        return Node(name);
    }
    Task* Target(const std::string& name) {
        if (m_branches.count(name))
            return m_branches[name].get();
        if (m_groups.count(name))
            return m_groups[name]->Entry();
        return Node(name);
    }
    // One run from R until E has executed.
    void Run() {
        m_recorder.next = 0;
        for (auto& [name, task] : m_tasks)
            task->sequence = -1;
        Node("E")->extra = [this] { m_done.Set(); };
        Node("R")->Start();
        m_done.Wait();
    }
    std::string Executed() const {
        std::string s;
        for (auto& [name, task] : m_tasks)
            if (task->sequence >= 0)
                s += name;
        return s;
    }
    bool OrderHolds() const {
        for (auto& [from, to] : m_edges) {
            auto f = m_tasks.find(from), t = m_tasks.find(to);
            if (f == m_tasks.end() || t == m_tasks.end())
                continue;
            if (f->second->sequence >= 0 && t->second->sequence >= 0 && f->second->sequence > t->second->sequence)
                return false;
        }
        return true;
    }
    bool PinnedOnThreadZero() const {
        for (const std::string& name : m_pinned) {
            const RecordTask* task = m_tasks.at(name).get();
            if (task->sequence >= 0 && (task->threadIndex != 0 || task->role != 1))
                return false;
        }
        return true;
    }
    Graph() = delete;
    // Waits until no thread holds a hand-out of any task, so none is destroyed under one.
    ~Graph() {
        for (auto& [name, task] : m_tasks)
            while (task->GetHandouts() != 0 || task->GetWorking() != 0)
                Kestle::Sleep(0);
    }
    Kestle::Event m_done;
    struct Init {
        explicit Init(Kestle::Event* e) { e->Create(false, true); }
    } m_init{&m_done};

private:
    TaskTest::Recorder m_recorder;
    std::map<std::string, bool> m_conditions;
    std::list<std::string> m_names;
    std::map<std::string, std::unique_ptr<RecordTask>> m_tasks;
    std::map<std::string, std::unique_ptr<BranchingTask>> m_branches;
    std::map<std::string, std::unique_ptr<ConditionalTaskGroup>> m_groups;
    std::vector<std::pair<std::string, std::string>> m_edges;
    std::vector<std::string> m_pinned;
};

TEST(TaskGraph, GateProtocolTable) {
    const GraphRow rows[] = {
        {"diamond", "R>A R>B A>D B>D D>E", "ABDER"},
        {"branch true, join fed from both sides", "Q=1 R>Q Q+>T Q->F T>J F>J J>E", "EJRT"},
        {"branch false, join fed from both sides", "Q=0 R>Q Q+>T Q->F T>X F>J X>J J>E", "EFJR"},
        {"conditional group true", "G{B,C}=1 R>G G>E", "BCER"},
        {"conditional group false", "G{B,C}=0 R>G G>E", "ER"},
        {"pinned tasks", "R@0 A@0 E@0 R>A R>B A>E B>E", "ABER"},
        {"branch into pinned chain", "Q=1 A@0 R>Q Q+>A Q->B A>E B>E", "AER"},
    };
    for (uint32_t threads : {1u, 2u, 8u}) {
        TaskTest::Threads pool(threads);
        TaskTest::AssertRecorder asserts;
        for (const GraphRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(threads) + " threads");
            Graph graph(row.graph);
            graph.Pin(pool[0]);
            for (int run = 0; run < 1000; ++run) {
                graph.Run();
                ASSERT_EQ(graph.Executed(), row.executed) << "run " << run;
                ASSERT_TRUE(graph.OrderHolds()) << "run " << run;
                ASSERT_TRUE(graph.PinnedOnThreadZero()) << "run " << run;
            }
        }
        EXPECT_EQ(asserts.Count(), 0);
    }
}

} // namespace
