// Embedded statecharts: attaching and detaching, the move of function records
// between root tables, order ranges inside the hosting state, the mended
// attach over an occupied slot, and deletion with the host.

#include "statecharttesting.h"

#include <gtest/gtest.h>

using namespace StatechartTesting;

namespace {

int Answer(Statechart*, void*) { return 11; }

class StatechartEmbedding : public ::testing::Test {
protected:
    void SetUp() override {
        method = StatechartDesc::AllocateID(0);
        StatechartStateDesc* root = host.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
        slots = host.AddSlotState("Slots", root, 0, 3);
        host.Finish();
        StatechartStateDesc* croot = child.AddState("CRoot", nullptr);
        (void)croot;
        child.AddFunction(method, &Answer);
        child.Finish();
    }

    uint32_t FunctionRecordsOf(Statechart* root, Statechart* owner) {
        uint32_t count = 0;
        const StatechartDispatchData* data = root->GetDispatchData();
        for (uint32_t i = 0; data && i < data->table.GetSize(); ++i) {
            const StatechartReactionRecord& r = data->table.GetRecord(i);
            count += !r.IsRemoved() && r.GetKind() == StatechartReactionRecord::kFunction && r.target == owner;
        }
        return count;
    }

    Trace trace;
    TestTree host{&trace};
    TestTree child{&trace};
    StatechartStateDesc* slots = nullptr;
    uint16_t method = 0;
};

TEST_F(StatechartEmbedding, FunctionRecordsMoveToTheHostRootAndBack) {
    TestChart chart(&host, "host", 0, 3);
    TestChart* kid = NewChart(&child, "kid");
    EXPECT_EQ(FunctionRecordsOf(kid, kid), 1u);
    chart.AttachChild(slots, kid);
    EXPECT_EQ(kid->GetRoot(), &chart);
    EXPECT_EQ(kid->GetEmbeddedParentStatechart(), &chart);
    EXPECT_EQ(kid->GetEmbeddedParentStateDesc(), slots);
    EXPECT_EQ(kid->GetEmbeddedParentStateIndex(), 0);
    EXPECT_EQ(kid->GetDispatchData(), nullptr); // an embedded statechart keeps no table of its own
    EXPECT_EQ(FunctionRecordsOf(&chart, kid), 1u);
    EXPECT_EQ(kid->SendMethod(method, nullptr), 11); // through the host root's table
    EXPECT_EQ(chart.DetachChild(slots), kid);
    EXPECT_EQ(FunctionRecordsOf(&chart, kid), 0u);
    EXPECT_EQ(FunctionRecordsOf(kid, kid), 1u);
    EXPECT_EQ(kid->GetEmbeddedParentStateIndex(), Statechart::kNotEmbedded);
    Object::Delete(kid);
}

TEST_F(StatechartEmbedding, FreeSlotAttachFillsInOrderAndLeavesAFullRangeAlone) {
    const int live = TestChart::s_live;
    TestChart chart(&host, "host", 0, 3);
    TestChart* kids[4];
    for (int i = 0; i < 4; ++i) {
        kids[i] = NewChart(&child, "kid" + std::to_string(i));
        chart.AttachChildToFreeSlot(slots, kids[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chart.GetEmbeddedStatecharts()[uint32_t(i)], kids[i]);
    EXPECT_EQ(kids[3]->GetRoot(), kids[3]); // every slot was taken: nothing changed
    SmallArray<Statechart*> collected;
    chart.CollectEmbedded(slots, &collected);
    EXPECT_EQ(collected.GetSize(), 3u);
    chart.DetachChildFromSlots(slots, kids[1]);
    EXPECT_EQ(chart.GetEmbeddedStatecharts()[1], nullptr);
    chart.DeleteChild(slots, kids[1]);
    chart.DeleteAllInSlots(slots);
    EXPECT_EQ(TestChart::s_live, live + 2); // the host and the one never attached
    Object::Delete(kids[3]);
}

TEST_F(StatechartEmbedding, AttachOverAnOccupiedSlotDetachesTheOccupantFirst) {
    const int live = TestChart::s_live;
    TestChart* host1 = NewChart(&host, "host", 0, 3);
    TestChart* first = NewChart(&child, "first");
    TestChart* second = NewChart(&child, "second");
    host1->AttachChild(slots, first);
    host1->AttachChild(slots, second);
    EXPECT_EQ(host1->GetEmbeddedStatecharts()[0], second);
    EXPECT_EQ(first->GetRoot(), first);
    EXPECT_EQ(first->GetEmbeddedParentStatechart(), nullptr);
    EXPECT_EQ(FunctionRecordsOf(host1, first), 0u);
    EXPECT_EQ(FunctionRecordsOf(first, first), 1u);
    // Destroying the host deletes the statechart in its slot, not the former occupant.
    Object::Delete(host1);
    EXPECT_EQ(TestChart::s_live, live + 1);
    EXPECT_EQ(first->SendMethod(method, nullptr), 11);
    Object::Delete(first);
    EXPECT_EQ(TestChart::s_live, live);
}

TEST_F(StatechartEmbedding, SlotsSplitTheHostingStateRangeAndItCountsAsTheirAncestor) {
    TestChart chart(&host, "host", 0, 3);
    TestChart* kids[3];
    for (TestChart*& kid : kids) {
        kid = NewChart(&child, "kid");
        chart.AttachChildToFreeSlot(slots, kid);
    }
    chart.Start();
    const uint32_t pb = chart.GetRangeBegin(slots->Index), pe = chart.GetRangeEnd(slots->Index);
    const uint32_t w = (pe - pb) / 3;
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const uint16_t rootIndex = kids[k]->GetDesc()->StateTraversal[0];
        EXPECT_EQ(kids[k]->GetRangeBegin(rootIndex), pb + k * w + 1);
        EXPECT_EQ(kids[k]->GetRangeEnd(rootIndex), pb + (k + 1) * w - 1);
        EXPECT_LT(kids[k]->GetRangeEnd(rootIndex), pe);
        EXPECT_TRUE(kids[k]->IsRunning());
    }
    // The host's root state spans the whole root range.
    EXPECT_EQ(chart.GetRangeBegin(host.desc.Root->Index), 1u);
    EXPECT_EQ(chart.GetRangeEnd(host.desc.Root->Index), 0xFFFFFFFEu);
    chart.Stop();
    for (TestChart* kid : kids)
        EXPECT_FALSE(kid->IsRunning());
    EXPECT_TRUE(Statechart::Equals(&chart, &chart));
}

TEST_F(StatechartEmbedding, EqualityComparesDescriptionsAndEmbeddedTrees) {
    TestChart a(&host, "a", 0, 3), b(&host, "b", 0, 3);
    EXPECT_TRUE(Statechart::Equals(&a, &b));
    TestChart* kid = NewChart(&child, "kid");
    a.AttachChild(slots, kid);
    EXPECT_FALSE(Statechart::Equals(&a, &b)); // an empty slot matches only an empty slot
    TestChart* other = NewChart(&child, "other");
    b.AttachChild(slots, other);
    EXPECT_TRUE(Statechart::Equals(&a, &b));
    TestChart plain(&child, "plain");
    EXPECT_FALSE(Statechart::Equals(&a, &plain));
}

// Eleven-slot hosts nested deeper than the order ranges allow.
TEST_F(StatechartEmbedding, TooDeepAnEmbeddingAssertsAndClampsInsteadOfWrapping) {
    Trace deepTrace;
    TestTree deep(&deepTrace);
    StatechartStateDesc* root = deep.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* wide = deep.AddSlotState("Wide", root, 0, 11);
    deep.Finish();
    AssertCounter asserts;
    std::vector<TestChart*> chain{NewChart(&deep, "level0", 0, 11)};
    for (int level = 1; level < 14; ++level) {
        TestChart* next = NewChart(&deep, "level" + std::to_string(level), 0, 11);
        chain.back()->AttachChild(wide, next);
        chain.push_back(next);
    }
    EXPECT_GT(asserts.count, 0);
    for (TestChart* chart : chain) {
        const uint16_t r = root->Index;
        EXPECT_LE(chart->GetRangeBegin(r), chart->GetRangeEnd(r));
    }
    chain.front()->Start();
    EXPECT_TRUE(chain.back()->IsRunning());
    chain.front()->Stop();
    Object::Delete(chain.front()); // deletes the whole chain
}

} // namespace
