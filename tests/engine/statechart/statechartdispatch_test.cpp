// Dispatch over the reaction table: the ring, walk order and its edge cases,
// event-less transitions, interface methods, listeners, sniffers, caches and
// the refusals.

#include "statecharttesting.h"

#include "engine/object/initializer.h"
#include "engine/object/objecttestclasses.h"
#include "engine/statechart/statechartsniffdata.h"

#include <gtest/gtest.h>

using namespace StatechartTesting;

namespace {

class StatechartDispatch : public ::testing::Test {
protected:
    uint16_t Event(const std::string& name) {
        const uint16_t id = StatechartDesc::AllocateID(0);
        tree.NameEvent(id, name);
        return id;
    }

    Trace trace;
    TestTree tree{&trace};
};

// Sends the burst that the test asks for from inside a dispatch.
struct Burst {
    std::vector<uint16_t> events;
} g_burst;

void SendBurst(StatechartState* state, StatechartEventRef* event) {
    LogAction(state, event);
    for (uint16_t id : g_burst.events)
        Statechart::SendEvent(state->GetStatechart(), id, nullptr);
}

TEST_F(StatechartDispatch, EventsSentDuringADispatchQueueAndThe65thIsDropped) {
    const uint16_t go = Event("go");
    g_burst.events.clear();
    for (int i = 1; i <= 65; ++i)
        g_burst.events.push_back(Event("t" + std::to_string(i)));
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, go, go)->Action.Function = &SendBurst;
    tree.AddReaction(root, g_burst.events.front(), g_burst.events.back());
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    trace.clear();
    Statechart::SendEvent(&chart, go, nullptr);
    // All of them ran before the outer send returned, first in first out.
    ASSERT_EQ(trace.size(), 65u);
    EXPECT_EQ(trace[0], "handle c:Root go");
    for (int i = 1; i <= 64; ++i)
        EXPECT_EQ(trace[size_t(i)], "handle c:Root t" + std::to_string(i));
    EXPECT_EQ(chart.GetQueuedCount(), 0u);
    EXPECT_FALSE(chart.IsDispatching());
}

bool Refuse(StatechartState*, StatechartEventRef*) { return false; }

TEST_F(StatechartDispatch, WalkEdgeCases) {
    const uint16_t e3 = Event("e3"), e4 = Event("e4"), e5 = Event("e5"), e9 = Event("e9"), twice = Event("twice");
    (void)e3;
    StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* x = tree.AddState("X", root);
    // A narrow range ends the walk before the parent's wider one is reached.
    tree.AddReaction(x, e5, e5);
    tree.AddReaction(root, e3, e9);
    // Only the first record of one state is considered, even when its condition fails.
    tree.AddReaction(x, twice, twice, &Refuse, "refused");
    tree.AddReaction(x, twice, twice);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    trace.clear();
    struct Case {
        uint16_t event;
        Trace expected;
    };
    const Case cases[] = {
        {e4, {}},
        {e5, {"handle c:X e5"}}, // the parent's reaction is an ancestor's
        {e9, {"handle c:Root e9"}},
        {twice, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tree.EventName(c.event));
        trace.clear();
        Statechart::SendEvent(&chart, c.event, nullptr);
        EXPECT_TRUE(SameTrace(c.expected, trace));
    }
}

TEST_F(StatechartDispatch, EventlessCycleStopsAfter256TransitionsPerRun) {
    const uint16_t poke = Event("poke");
    StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* p = tree.AddState("P", root);
    StatechartStateDesc* q = tree.AddState("Q", root);
    tree.AddTransition(p, 0, q, true);
    tree.AddTransition(q, 0, p, true);
    tree.Finish();
    TestChart chart(&tree, "c");
    trace.clear();
    chart.Start();
    auto handled = [&] { return std::count_if(trace.begin(), trace.end(), [](const std::string& s) { return s.rfind("handle", 0) == 0; }); };
    EXPECT_EQ(handled(), 256);
    // The one left waits for the next dispatch, which runs another 256.
    trace.clear();
    Statechart::SendEvent(&chart, poke, nullptr);
    EXPECT_EQ(handled(), 256);
    chart.Stop();
}

// Interface method handlers that record their calls.
std::vector<std::string> g_calls;
int ListenerA(void*, void*) { g_calls.push_back("listener a"); return kMethodNotHandled; }
int ListenerB(void*, void*) { g_calls.push_back("listener b"); return kMethodNotHandled; }
int ListenerC(void*, void*) { g_calls.push_back("listener c"); return kMethodNotHandled; }
int StateMethodPass(StatechartState*, void*) { g_calls.push_back("state method"); return kMethodNotHandled; }
int FunctionAnswer(Statechart*, void* argument) {
    g_calls.push_back("function");
    return *static_cast<int*>(argument);
}

TEST_F(StatechartDispatch, InterfaceMethodsCallListenersByPriorityThenStateMethodsThenFunctions) {
    const uint16_t method = Event("method"), other = Event("other");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddStateMethod(root, method, &StateMethodPass);
    tree.AddFunction(method, &FunctionAnswer);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    int a = 0, b = 0, c = 0;
    ASSERT_NE(chart.AddListener(5, method, &a, &ListenerA), nullptr);
    chart.AddListener(1, method, &b, &ListenerB);
    chart.AddListener(5, method, &c, &ListenerC);
    g_calls.clear();
    int answer = 42;
    EXPECT_EQ(chart.SendMethod(method, &answer), 42);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"listener b", "listener a", "listener c", "state method", "function"}));
    EXPECT_EQ(chart.SendMethod(other, &answer), kMethodNoAnswer);

    EXPECT_TRUE(chart.HasListener(method, &a));
    chart.RemoveListener(method, &a);
    EXPECT_FALSE(chart.HasListener(method, &a));
    chart.RemoveListenersOf(&b);
    g_calls.clear();
    answer = kMethodNotHandled;
    EXPECT_EQ(chart.SendMethod(method, &answer), kMethodNotHandled);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"listener c", "state method", "function"}));
    chart.Stop();
    // The statechart's function stays registered while it is stopped.
    g_calls.clear();
    answer = 7;
    EXPECT_EQ(chart.SendMethod(method, &answer), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"listener c", "function"}));
}

uint16_t g_late = 0;
int SendLate(Statechart* statechart, void*) {
    Statechart::SendEvent(statechart, g_late, nullptr);
    EXPECT_EQ(statechart->GetQueuedCount(), 1u); // the send's walk is still running
    return 1;
}

TEST_F(StatechartDispatch, EventsSentByAMethodHandlerRunWhenTheSendEnds) {
    const uint16_t method = Event("method");
    g_late = Event("late");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, g_late, g_late);
    tree.AddFunction(method, &SendLate);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    trace.clear();
    EXPECT_EQ(chart.SendMethod(method, nullptr), 1);
    EXPECT_EQ(trace, (Trace{"handle c:Root late"}));
    EXPECT_EQ(chart.GetQueuedCount(), 0u);
}

int g_sniffed = 0;
void SniffAndConsume(void* object, StatechartSniffData* data) {
    ++g_sniffed;
    EXPECT_EQ(data->GetEvent().Key, *static_cast<uint16_t*>(object));
    data->ResultValue = StatechartSniffData::RESULT_CONSUMED;
}
void SniffOnly(void*, StatechartSniffData*) { ++g_sniffed; }

TEST_F(StatechartDispatch, SniffersSeeEventsFirstAndMayConsumeThem) {
    uint16_t ping = Event("ping");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, ping, ping);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    EXPECT_FALSE(chart.RemoveAllSniffers());
    uint16_t watcher = ping;
    int other = 0;
    ASSERT_TRUE(chart.AddSniffer(ping, &watcher, &SniffAndConsume));
    EXPECT_FALSE(chart.AddSniffer(ping, &watcher, &SniffAndConsume)); // once per object and event
    EXPECT_TRUE(chart.HasSniffer(&watcher, ping));
    EXPECT_TRUE(chart.HasSnifferOf(&watcher));
    trace.clear();
    g_sniffed = 0;
    Statechart::SendEvent(&chart, ping, nullptr);
    EXPECT_EQ(g_sniffed, 1);
    EXPECT_TRUE(trace.empty()); // consumed
    chart.RemoveSniffer(ping, &watcher);
    ASSERT_TRUE(chart.AddSniffer(ping, &other, &SniffOnly));
    Statechart::SendEvent(&chart, ping, nullptr);
    EXPECT_EQ(g_sniffed, 2);
    EXPECT_EQ(trace, (Trace{"handle c:Root ping"}));
    // A sniff record's copy carries its own duplicate of the event.
    StatechartSniffData original(StatechartEventRef::Plain(ping), &chart);
    original.ResultValue = StatechartSniffData::RESULT_CONSUMED;
    Object* copy = original.Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<StatechartSniffData*>(copy)->GetStatechart(), &chart);
    EXPECT_EQ(static_cast<StatechartSniffData*>(copy)->GetEvent().Key, ping);
    EXPECT_EQ(static_cast<StatechartSniffData*>(copy)->ResultValue, StatechartSniffData::RESULT_CONSUMED);
    Object::Delete(copy);
    chart.RemoveSniffersOf(&other);
    EXPECT_FALSE(chart.HasSnifferOf(&other));
    EXPECT_FALSE(chart.RemoveAllSniffers());
}

TEST_F(StatechartDispatch, CacheSkipsTheSearchOnlyWhileTheGenerationHolds) {
    const uint16_t ping = Event("ping"), none = Event("none");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, ping, ping);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    DispatchCache cache;
    cache.position |= 0xAB000000u;
    Statechart::SendEvent(&chart, ping, &cache);
    EXPECT_EQ(cache.event, ping);
    EXPECT_EQ(cache.position, 0xAB000000u); // found at 0; the high byte keeps its value
    trace.clear();
    Statechart::SendEvent(&chart, ping, &cache);
    EXPECT_EQ(trace, (Trace{"handle c:Root ping"}));
    DispatchCache missing;
    Statechart::SendEvent(&chart, none, &missing);
    EXPECT_EQ(missing.position & DispatchCache::kPositionMask, DispatchCache::kNoRecord);
    // A stale cache (another generation) is searched again, not trusted.
    cache.generation = uint16_t(cache.generation + 1);
    cache.position = 0; // would point at the ping record if it were trusted for "none"
    cache.event = none;
    trace.clear();
    Statechart::SendEvent(&chart, none, &cache);
    EXPECT_TRUE(trace.empty());
}

TEST_F(StatechartDispatch, EventObjectsMatchTheReactionsOfTheirBaseClasses) {
    StartTestObjectModel();
    const ClassDescriptor* animal = Animal::GetStaticClassDescriptor();
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, uint16_t(animal->treeEntry), uint16_t(animal->treeExit));
    tree.NameEvent(uint16_t(Puppy::GetStaticClassDescriptor()->treeExit), "puppy");
    tree.NameEvent(uint16_t(Cat::GetStaticClassDescriptor()->treeExit), "cat");
    tree.Finish();
    {
        TestChart chart(&tree, "c");
        chart.Start();
        trace.clear();
        Puppy puppy;
        Cat cat;
        Node node;
        Statechart::SendEventObject(&chart, &puppy, nullptr);
        Statechart::SendEventObject(&chart, &cat, nullptr);
        Statechart::SendEventObject(&chart, &node, nullptr);
        EXPECT_EQ(trace, (Trace{"handle c:Root puppy", "handle c:Root cat"}));
    }
    StopTestObjectModel();
}

TEST_F(StatechartDispatch, ClassDataPayloadsAreRefusedAsEmptyReferences) {
    const uint16_t data = Event("data");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, data, data);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    trace.clear();
    AssertCounter asserts;
    int payload = 5;
    StatechartEventRef ref{&payload, data, StatechartEventRef::kClassData};
    chart.PostEvent(&ref, nullptr, nullptr);
    EXPECT_EQ(asserts.count, 1);
    EXPECT_EQ(trace, (Trace{"handle c:Root (none)"}));
    const StatechartEventRef copy = ref.Duplicate();
    EXPECT_EQ(asserts.count, 2);
    EXPECT_EQ(copy.Payload, nullptr);
    EXPECT_EQ(copy.GetKind(), StatechartEventRef::kEmpty);
}

TEST_F(StatechartDispatch, StartTwiceIsRefusedAndStopOnlyStopsARunningInstance) {
    StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    tree.AddState("X", root);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Stop(); // never started: nothing happens
    EXPECT_TRUE(trace.empty());
    chart.Start();
    {
        AssertCounter asserts;
        chart.Start();
        EXPECT_EQ(asserts.count, 1);
    }
    EXPECT_EQ(trace, (Trace{"start c", "enter c:Root", "enter c:X"}));
    chart.Stop();
    chart.Stop(); // already stopped
    EXPECT_EQ(trace, (Trace{"start c", "enter c:Root", "enter c:X", "exit c:X", "exit c:Root", "stop c"}));
    EXPECT_EQ(chart.GetStateMemory(), nullptr);
}

// A transition out of a state while later records of the same walk belong to it.
TEST_F(StatechartDispatch, RecordsOfLeftStatesAreSkippedAndEnteredOnesWaitForTheNextWalk) {
    const uint16_t go = Event("go");
    StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* both = tree.AddState("Both", root, StatechartStateDesc::STATE_TYPE_AND);
    StatechartStateDesc* left = tree.AddState("L", both, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* l1 = tree.AddState("L1", left);
    StatechartStateDesc* l2 = tree.AddState("L2", left);
    StatechartStateDesc* right = tree.AddState("R", both, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* r1 = tree.AddState("R1", right);
    tree.AddTransition(l1, go, l2, true);
    tree.AddReaction(l2, go, go); // entered during the walk: not visited by it
    // The other region then leaves everything below the root.
    tree.AddTransition(r1, go, root, true);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    trace.clear();
    Statechart::SendEvent(&chart, go, nullptr);
    EXPECT_TRUE(SameTrace(Lines(R"(
        handle c:L1 go
        exit c:L1
        enter c:L2
        handle c:R1 go
        exit c:R1
        exit c:R
        exit c:L2
        exit c:L
        exit c:Both
    )"),
                          trace));
    EXPECT_EQ(chart.GetActiveStates().GetSize(), 1u);
}

// A queued object payload is a copy made by the payload's own Clone inside a
// clone context: it keeps its class and members, references to itself point at
// the copy, later changes to the original do not reach it, and it is freed
// once dispatched.
struct QueuedPayloadSeen {
    const void* payload = nullptr;
    int32_t value = 0;
    const void* peer = nullptr;
    uint32_t classID = 0;
};
QueuedPayloadSeen g_queuedPayloadSeen;
Node* g_queuedPayloadOriginal = nullptr;

void QueuedPayloadPost(StatechartState* state, StatechartEventRef*) {
    Statechart::SendEventObject(state->GetStatechart(), g_queuedPayloadOriginal, nullptr);
    g_queuedPayloadOriginal->value = 8; // after posting: the queued copy keeps 7
}

void QueuedPayloadRecord(StatechartState*, StatechartEventRef* event) {
    const auto* node = static_cast<const Node*>(event->Payload);
    g_queuedPayloadSeen = {node, node->value, node->peer, node->GetClassID()};
}

TEST_F(StatechartDispatch, QueuedObjectPayloadsAreClonedInACloneContext) {
    StartTestObjectModel();
    const uint16_t go = Event("go");
    const uint16_t nodeKey = uint16_t(Node::GetStaticClassDescriptor()->treeExit);
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, go, go)->Action.Function = &QueuedPayloadPost;
    tree.AddReaction(root, nodeKey, nodeKey)->Action.Function = &QueuedPayloadRecord;
    tree.Finish();
    {
        TestChart chart(&tree, "c");
        chart.Start();
        Node original;
        original.value = 7;
        original.peer = &original;
        g_queuedPayloadOriginal = &original;
        g_queuedPayloadSeen = {};
        const int32_t depthBefore = Engine::Initializer::GetDepth();
        Statechart::SendEvent(&chart, go, nullptr);
        EXPECT_NE(g_queuedPayloadSeen.payload, nullptr);
        EXPECT_NE(g_queuedPayloadSeen.payload, &original);
        EXPECT_EQ(g_queuedPayloadSeen.classID, Node::kClassID);
        EXPECT_EQ(g_queuedPayloadSeen.value, 7);
        EXPECT_EQ(g_queuedPayloadSeen.peer, g_queuedPayloadSeen.payload);
        EXPECT_EQ(original.value, 8);
        EXPECT_EQ(original.peer, &original);
        EXPECT_EQ(Engine::Initializer::GetDepth(), depthBefore);
        EXPECT_EQ(chart.GetQueuedCount(), 0u);
    }
    StopTestObjectModel();
}

} // namespace
