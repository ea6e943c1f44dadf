// Golden traces of a hand-written tree: nested OR and AND states, history, an
// embedded child statechart and event-less transitions, read as the entered and
// left states and the handled events in order.

#include "statecharttesting.h"

#include "engine/object/objectmodel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace StatechartTesting;

namespace {

// The host:
//   Root (OR)  reactions e1, e5; transitions e8 -> H, e9 -> Root
//     A (OR, history)
//       A1      reaction e1; transition e2 -> A2
//       A2      transition e3 -> B
//     B (AND)   reaction e5; transition e7 -> A
//       R1 (OR)
//         R1a   transition e4 -> R1b; reaction e5
//         R1b
//       R2 (OR)
//         R2a   reaction e5; transition e6 -> R1b
//         R2b
//     H         two embedded-statechart slots; transition e10 -> A
// The child:
//   CRoot (OR)
//     C1        reaction e5; transition e11 -> C2
//     C2        event-less transition -> C3
//     C3
class StatechartGolden : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 11; ++i) {
            e[i] = StatechartDesc::AllocateID(0);
            host.NameEvent(e[i], "e" + std::to_string(i));
            child.NameEvent(e[i], "e" + std::to_string(i));
        }
        root = host.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
        a = host.AddState("A", root, StatechartStateDesc::STATE_TYPE_OR);
        a->HistoryIndex = 0;
        a1 = host.AddState("A1", a);
        a2 = host.AddState("A2", a);
        b = host.AddState("B", root, StatechartStateDesc::STATE_TYPE_AND);
        r1 = host.AddState("R1", b, StatechartStateDesc::STATE_TYPE_OR);
        r1a = host.AddState("R1a", r1);
        r1b = host.AddState("R1b", r1);
        r2 = host.AddState("R2", b, StatechartStateDesc::STATE_TYPE_OR);
        r2a = host.AddState("R2a", r2);
        host.AddState("R2b", r2);
        h = host.AddSlotState("H", root, 0, 2);

        host.AddReaction(root, e[1], e[1]);
        host.AddReaction(root, e[5], e[5]);
        host.AddTransition(root, e[8], h, true);
        host.AddTransition(root, e[9], root, true);
        host.AddReaction(a1, e[1], e[1]);
        host.AddTransition(a1, e[2], a2, true);
        host.AddTransition(a2, e[3], b, true);
        host.AddReaction(b, e[5], e[5]);
        host.AddTransition(b, e[7], a, true);
        host.AddTransition(r1a, e[4], r1b, true);
        host.AddReaction(r1a, e[5], e[5]);
        host.AddReaction(r2a, e[5], e[5]);
        host.AddTransition(r2a, e[6], r1b, true);
        host.AddTransition(h, e[10], a, true);
        host.Finish();

        StatechartStateDesc* croot = child.AddState("CRoot", nullptr, StatechartStateDesc::STATE_TYPE_OR);
        StatechartStateDesc* c1 = child.AddState("C1", croot);
        StatechartStateDesc* c2 = child.AddState("C2", croot);
        StatechartStateDesc* c3 = child.AddState("C3", croot);
        child.AddReaction(c1, e[5], e[5]);
        child.AddTransition(c1, e[11], c2, true);
        child.AddTransition(c2, 0, c3, true);
        child.Finish();
    }

    void Send(Statechart* chart, int n) {
        trace.push_back("-- e" + std::to_string(n));
        Statechart::SendEvent(chart, e[n], nullptr);
    }

    Trace trace;
    TestTree host{&trace};
    TestTree child{&trace};
    uint16_t e[12] = {};
    StatechartStateDesc *root, *a, *a1, *a2, *b, *r1, *r1a, *r1b, *r2, *r2a, *h;
};

TEST_F(StatechartGolden, NestedOrAndStatesHistoryAndSelfTransition) {
    TestChart chart(&host, "main", 1, 2);
    chart.Start();
    for (int n : {1, 2, 3, 5, 6, 7, 8, 9})
        Send(&chart, n);
    chart.Stop();
    EXPECT_TRUE(SameTrace(Lines(R"(
        start main
        enter main:Root
        enter main:A
        enter main:A1
        -- e1
        handle main:A1 e1
        -- e2
        handle main:A1 e2
        exit main:A1
        enter main:A2
        -- e3
        handle main:A2 e3
        exit main:A2
        exit main:A
        enter main:B
        enter main:R1
        enter main:R1a
        enter main:R2
        enter main:R2a
        -- e5
        handle main:R1a e5
        handle main:R2a e5
        -- e6
        handle main:R2a e6
        exit main:R2a
        exit main:R2
        exit main:R1a
        exit main:R1
        enter main:R1
        enter main:R1b
        -- e7
        handle main:B e7
        exit main:R1b
        exit main:R1
        exit main:B
        enter main:A
        enter main:A2
        -- e8
        handle main:Root e8
        exit main:A2
        exit main:A
        enter main:H
        embedded started main:H
        -- e9
        handle main:Root e9
        exit main:H
        exit main:Root
        stop main
    )"),
                          trace));
}

TEST_F(StatechartGolden, EmbeddedChildRunsWithItsHostingState) {
    TestChart chart(&host, "main", 1, 2);
    TestChart* kid = NewChart(&child, "kid");
    chart.AttachChild(h, kid);
    EXPECT_EQ(kid->GetRoot(), &chart);
    chart.Start();
    Send(&chart, 8);
    Send(kid, 5); // posted to the host's root: one walk over the shared table
    Send(kid, 11);
    Send(&chart, 10);
    trace.push_back("-- detach");
    EXPECT_EQ(chart.DetachChild(h), kid);
    EXPECT_EQ(kid->GetRoot(), kid);
    kid->Start();
    Send(kid, 5);
    chart.Stop();
    kid->Stop();
    EXPECT_TRUE(SameTrace(Lines(R"(
        start main
        enter main:Root
        enter main:A
        enter main:A1
        -- e8
        handle main:Root e8
        exit main:A1
        exit main:A
        enter main:H
        start kid
        enter kid:CRoot
        enter kid:C1
        embedded started main:H
        -- e5
        handle kid:C1 e5
        -- e11
        handle kid:C1 e11
        exit kid:C1
        enter kid:C2
        handle kid:C2 (none)
        exit kid:C2
        enter kid:C3
        -- e10
        handle main:H e10
        exit kid:C3
        exit kid:CRoot
        stop kid
        exit main:H
        enter main:A
        enter main:A1
        -- detach
        start kid
        enter kid:CRoot
        enter kid:C1
        -- e5
        handle kid:C1 e5
        exit main:A1
        exit main:A
        exit main:Root
        stop main
        exit kid:C1
        exit kid:CRoot
        stop kid
    )"),
                          trace));
    Object::Delete(kid);
}

TEST_F(StatechartGolden, StopDiscardsHistoryAndRestartBeginsAtInitialStates) {
    TestChart chart(&host, "main", 1, 2);
    chart.Start();
    Send(&chart, 2);
    Send(&chart, 8); // leaves A with A2 remembered
    chart.Stop();
    EXPECT_EQ(chart.GetHistory()[0], nullptr);
    chart.Start();
    Send(&chart, 10); // not handled outside H
    chart.Stop();
    EXPECT_TRUE(SameTrace(Lines(R"(
        start main
        enter main:Root
        enter main:A
        enter main:A1
        -- e2
        handle main:A1 e2
        exit main:A1
        enter main:A2
        -- e8
        handle main:Root e8
        exit main:A2
        exit main:A
        enter main:H
        embedded started main:H
        exit main:H
        exit main:Root
        stop main
        start main
        enter main:Root
        enter main:A
        enter main:A1
        -- e10
        exit main:A1
        exit main:A
        exit main:Root
        stop main
    )"),
                          trace));
}

} // namespace
