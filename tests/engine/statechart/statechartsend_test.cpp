// Typed sends and the general walk under stress: answer chains, nested
// commits that move records under a running send, full rings and handlers
// that throw.

#include "statecharttesting.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace StatechartTesting;

namespace {

class StatechartSend : public ::testing::Test {
protected:
    uint16_t Event(const std::string& name) {
        const uint16_t id = StatechartDesc::AllocateID(0);
        tree.NameEvent(id, name);
        return id;
    }

    Trace trace;
    TestTree tree{&trace};
};

// A connected handler: logs its number and answers its answer.
struct Handler {
    int number;
    int answer;
};
std::vector<int> g_called;
int CallHandler(void* object, void*) {
    const Handler* h = static_cast<Handler*>(object);
    g_called.push_back(h->number);
    return h->answer;
}
int StateMethodLog(StatechartState*, void*) {
    g_called.push_back(100);
    return kMethodNotHandled;
}
int FunctionLog(Statechart*, void*) {
    g_called.push_back(200);
    return kMethodNotHandled;
}

TEST_F(StatechartSend, AnswerChainsEndAtTheFirstAnswerOtherThanPassOn) {
    const uint16_t method = Event("method");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddStateMethod(root, method, &StateMethodLog);
    tree.AddFunction(method, &FunctionLog);
    tree.Finish();

    struct Case {
        const char* name;
        std::vector<int> answers; // of connected handlers 1..n, connected in that order
        std::vector<uint16_t> priorities;
        std::vector<int> called;
        int result;
    };
    const Case cases[] = {
        {"none connected", {}, {}, {100, 200}, kMethodNotHandled},
        {"all pass on", {2, 2}, {1, 1}, {1, 2, 100, 200}, kMethodNotHandled},
        {"zero ends the chain", {2, 0, 2}, {1, 1, 1}, {1, 2}, 0},
        {"seven ends the chain", {7, 2}, {1, 1}, {1}, 7},
        {"priority before connection order", {2, 7, 2}, {9, 9, 1}, {3, 1, 2}, 7},
        {"three is an answer too", {3, 2}, {1, 1}, {1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestChart chart(&tree, "c");
        chart.Start();
        std::vector<Handler> handlers;
        handlers.reserve(c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i) {
            handlers.push_back({int(i + 1), c.answers[i]});
            chart.AddListener(c.priorities[i], method, &handlers.back(), &CallHandler);
        }
        g_called.clear();
        EXPECT_EQ(chart.SendMethod(method, nullptr), c.result);
        EXPECT_EQ(g_called, c.called);
        EXPECT_FALSE(chart.IsDispatching());
        chart.Stop();
    }
}

// The nested-commit fixture: seven handlers pass on; the second adds twenty
// records that sort before the send's own and runs a nested walk (which
// commits); the fourth posts an event; the fifth removes those twenty and
// forces a purge. Every handler still runs exactly once.
struct Nested {
    TestChart* chart = nullptr;
    uint16_t low = 0, general = 0, late = 0;
    std::vector<Handler> extra;
} g_nested;
int NoAnswer(void*, void*) { return kMethodNotHandled; }
int NestedHandler(void* object, void*) {
    const Handler* h = static_cast<Handler*>(object);
    g_called.push_back(h->number);
    TestChart* chart = g_nested.chart;
    if (h->number == 2) {
        for (Handler& e : g_nested.extra)
            chart->AddListener(1, g_nested.low, &e, &NoAnswer);
        StatechartEventRef event = StatechartEventRef::Plain(g_nested.general);
        chart->Dispatch(&event, nullptr);
    } else if (h->number == 4) {
        Statechart::SendEvent(chart, g_nested.late, nullptr);
        EXPECT_EQ(chart->GetQueuedCount(), 1u);
    } else if (h->number == 5) {
        for (Handler& e : g_nested.extra)
            chart->RemoveListener(g_nested.low, &e);
        chart->GetDispatchData()->table.Commit(true);
    }
    return kMethodNotHandled;
}

TEST_F(StatechartSend, NestedCommitsDoNotMakeASendSkipOrRepeatHandlers) {
    g_nested.low = Event("low");
    const uint16_t method = Event("method");
    g_nested.general = Event("general");
    g_nested.late = Event("late");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, g_nested.general, g_nested.general);
    tree.AddReaction(root, g_nested.late, g_nested.late);
    tree.AddStateMethod(root, method, &StateMethodLog);
    tree.Finish();
    TestChart chart(&tree, "c");
    g_nested.chart = &chart;
    g_nested.extra.assign(20, Handler{0, 2});
    chart.Start();
    std::vector<Handler> handlers;
    for (int i = 1; i <= 7; ++i)
        handlers.push_back({i, kMethodNotHandled});
    for (Handler& h : handlers)
        chart.AddListener(5, method, &h, &NestedHandler);
    trace.clear();
    g_called.clear();
    EXPECT_EQ(chart.SendMethod(method, nullptr), kMethodNotHandled);
    EXPECT_EQ(g_called, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 100}));
    // The nested walk ran inside the send; the posted event once it ended.
    EXPECT_EQ(trace, (Trace{"handle c:Root general", "handle c:Root late"}));
    EXPECT_EQ(chart.GetDispatchData()->table.GetCursorCount(), 0u);
    EXPECT_FALSE(chart.IsDispatching());
    chart.Stop();
}

struct RingBurst {
    std::vector<uint16_t> events;
} g_sendBurst;
void SendRingBurst(StatechartState* state, StatechartEventRef* event) {
    LogAction(state, event);
    for (uint16_t id : g_sendBurst.events)
        Statechart::SendEvent(state->GetStatechart(), id, nullptr);
}

TEST_F(StatechartSend, AFullRingDropsAndCountsWhatDoesNotFit) {
    const uint16_t go = Event("go");
    std::vector<uint16_t> ids;
    for (int i = 1; i <= 66; ++i)
        ids.push_back(Event("t" + std::to_string(i)));
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, go, go)->Action.Function = &SendRingBurst;
    tree.AddReaction(root, ids.front(), ids.back());
    tree.Finish();
    struct Case {
        size_t sent;
        size_t handled;
        uint32_t dropped;
    };
    const Case cases[] = {{63, 63, 0}, {64, 64, 0}, {65, 64, 1}, {66, 64, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        g_sendBurst.events.assign(ids.begin(), ids.begin() + std::ptrdiff_t(c.sent));
        TestChart chart(&tree, "c");
        chart.Start();
        trace.clear();
        Statechart::SendEvent(&chart, go, nullptr);
        EXPECT_EQ(trace.size(), 1 + c.handled);
        EXPECT_EQ(chart.GetDroppedCount(), c.dropped);
        EXPECT_EQ(chart.GetQueuedCount(), 0u);
        chart.Stop();
    }
}

void Throw(StatechartState*, StatechartEventRef*) { throw std::runtime_error("handler failed"); }
int ThrowingHandler(void*, void*) { throw std::runtime_error("handler failed"); }

TEST_F(StatechartSend, AThrowingHandlerRestoresTheDepthAndLeavesNoCursor) {
    const uint16_t bad = Event("bad"), good = Event("good"), method = Event("method");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, bad, bad)->Action.Function = &Throw;
    tree.AddReaction(root, good, good);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    int object = 0;
    chart.AddListener(1, method, &object, &ThrowingHandler);
    const StatechartReactionTable& table = chart.GetDispatchData()->table;

    EXPECT_THROW(Statechart::SendEvent(&chart, bad, nullptr), std::runtime_error);
    EXPECT_EQ(chart.GetDispatchDepth(), 0);
    EXPECT_EQ(table.GetCursorCount(), 0u);
    EXPECT_THROW(chart.SendMethod(method, nullptr), std::runtime_error);
    EXPECT_EQ(chart.GetDispatchDepth(), 0);
    EXPECT_EQ(table.GetCursorCount(), 0u);
    // The tree still takes events at once.
    trace.clear();
    Statechart::SendEvent(&chart, good, nullptr);
    EXPECT_EQ(trace, (Trace{"handle c:Root good"}));
    chart.Stop();
}

TEST_F(StatechartSend, LookupNamesAgreeWithTheTable) {
    const uint16_t a = Event("a"), b = Event("b"), none = Event("none");
    StatechartStateDesc* root = tree.AddState("Root", nullptr);
    tree.AddReaction(root, a, a);
    tree.AddFunction(b, &FunctionLog);
    tree.Finish();
    TestChart chart(&tree, "c");
    chart.Start();
    StatechartReactionTable& table = chart.GetDispatchData()->table;
    table.Commit(false); // entered states' records wait for a commit
    const int32_t first = table.FindFirst(a);
    ASSERT_GE(first, 0);
    EXPECT_EQ(table.GetRecord(uint32_t(first)).GetKind(), uint32_t(REACTION_KIND_REACTION));
    const int32_t second = table.FindFirst(b);
    ASSERT_GE(second, 0);
    EXPECT_EQ(table.GetRecord(uint32_t(second)).GetKind(), uint32_t(REACTION_KIND_STATECHART_HANDLER));
    EXPECT_EQ(table.FindFirst(none), -1);
    DispatchCursor stray{0, &chart};
    EXPECT_FALSE(ReactionDispatch::Detach(&chart, &stray));

    // A send site's cache remembers "no record" until the table changes.
    ReactionLookupCache cache;
    Statechart::SendEvent(&chart, none, &cache);
    EXPECT_EQ(cache.position & ReactionLookupCache::kPositionMask, ReactionLookupCache::kNoRecord);
    chart.Stop();
}

} // namespace
