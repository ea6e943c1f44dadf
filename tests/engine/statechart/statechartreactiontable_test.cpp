#include "engine/statechart/statechartreactiontable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Record = StatechartReactionRecord;

Record Make(uint32_t id, uint32_t order, uintptr_t tag = 0, uint32_t kind = Record::kReaction) {
    return Record{order, Record::MakeKey(id, kind), nullptr, 0, 0, tag};
}

using Key = std::tuple<uint32_t, uint32_t>; // live key word, order

Key KeyOf(const Record& r) { return {r.LiveKey(), r.order}; }

std::multiset<Key> Live(const StatechartReactionTable& table) {
    std::multiset<Key> live;
    for (uint32_t i = 0; i < table.GetSize(); ++i)
        if (!table.GetRecord(i).IsRemoved())
            live.insert(KeyOf(table.GetRecord(i)));
    return live;
}

bool SortedPartIsSorted(const StatechartReactionTable& table) {
    for (uint32_t i = 1; i < table.GetSortedCount(); ++i)
        if (KeyOf(table.GetRecord(i)) < KeyOf(table.GetRecord(i - 1)))
            return false;
    return true;
}

TEST(StatechartReactionTable, RandomAddsRemovesCommitsAndNestedWalksAgreeWithAMultiset) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        StatechartReactionTable table(nullptr);
        std::multiset<Key> model;
        uintptr_t tag = 0;
        // Walks in progress: a cursor and the record it will visit next.
        std::vector<DispatchCursor> cursors(3, DispatchCursor{-1, nullptr});
        for (DispatchCursor& cursor : cursors)
            table.AddCursor(&cursor);

        for (int step = 0; step < 600; ++step) {
            const uint32_t op = random() % 10;
            if (op < 4) {
                const Record r = Make(1 + random() % 6, random() % 5, ++tag);
                table.Append(r);
                model.insert(KeyOf(r));
            } else if (op < 7 && !model.empty()) {
                auto it = model.begin();
                std::advance(it, random() % model.size());
                const Key key = *it;
                const Record r{std::get<1>(key), std::get<0>(key), nullptr, 0, 0, 0};
                ASSERT_TRUE(table.MarkRemoved(r));
                model.erase(model.find(key));
            } else if (op == 7) {
                // A walk starts: its cursor sits at the first record of a random id.
                table.Commit(false);
                DispatchCursor& cursor = cursors[random() % cursors.size()];
                const uint32_t at = table.LowerBound(1 + random() % 6);
                cursor.position = at < table.GetSortedCount() ? int32_t(at) : -1;
            } else {
                // A nested walk commits under the walks in progress: each must come back
                // to the first live record at or after its old place.
                std::vector<std::pair<bool, Key>> expected;
                for (const DispatchCursor& cursor : cursors) {
                    bool found = false;
                    Key next{};
                    for (int32_t i = cursor.position; cursor.position >= 0 && uint32_t(i) < table.GetSortedCount();
                         ++i) {
                        if (!table.GetRecord(uint32_t(i)).IsRemoved()) {
                            found = true;
                            next = KeyOf(table.GetRecord(uint32_t(i)));
                            break;
                        }
                    }
                    expected.push_back({found, next});
                }
                const bool force = random() % 3 == 0;
                const bool rebuild = force || table.GetRemovedCount() > StatechartReactionTable::kRebuildThreshold;
                const bool hadTail = table.GetSortedCount() != table.GetSize();
                table.Commit(force);
                if (!hadTail && !force)
                    continue;
                ASSERT_EQ(table.GetSortedCount(), table.GetSize());
                if (rebuild) {
                    EXPECT_EQ(table.GetRemovedCount(), 0);
                    EXPECT_EQ(Live(table).size(), table.GetSize());
                }
                for (size_t c = 0; c < cursors.size(); ++c) {
                    if (!expected[c].first) {
                        EXPECT_EQ(cursors[c].position, -1);
                        continue;
                    }
                    ASSERT_GE(cursors[c].position, 0);
                    for (int32_t i = 0; i < cursors[c].position; ++i)
                        EXPECT_LT(KeyOf(table.GetRecord(uint32_t(i))), expected[c].second);
                    if (uint32_t(cursors[c].position) < table.GetSize()) {
                        EXPECT_GE(KeyOf(table.GetRecord(uint32_t(cursors[c].position))), expected[c].second);
                    }
                }
            }
            ASSERT_TRUE(SortedPartIsSorted(table));
            ASSERT_EQ(Live(table), model);
        }
        for (DispatchCursor& cursor : cursors)
            table.RemoveCursor(&cursor);
    }
}

TEST(StatechartReactionTable, CommitWithoutTailDoesNothing) {
    StatechartReactionTable table(nullptr);
    table.Append(Make(3, 1));
    table.Commit(false);
    const uint16_t generation = table.GetGeneration();
    table.Commit(false);
    EXPECT_EQ(table.GetGeneration(), generation);
    table.Commit(true);
    EXPECT_NE(table.GetGeneration(), generation);
}

TEST(StatechartReactionTable, RemovedRecordsAreDroppedOnlyPastTheThresholdOrWhenForced) {
    struct Case {
        int removed;
        bool force;
        uint32_t sizeAfter;
        int removedAfter;
    };
    const Case cases[] = {
        {16, false, 41, 16}, // kept marked: 40 + the new tail record
        {17, false, 24, 0},  // 40 - 17 + 1
        {16, true, 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        StatechartReactionTable table(nullptr);
        for (uint32_t i = 0; i < 40; ++i)
            table.Append(Make(1 + i % 4, i));
        table.Commit(true);
        for (int i = 0; i < c.removed; ++i)
            ASSERT_TRUE(table.MarkRemoved(table.GetRecord(uint32_t(i) * 2)));
        table.Append(Make(9, 0));
        table.Commit(c.force);
        EXPECT_EQ(table.GetSize(), c.sizeAfter);
        EXPECT_EQ(table.GetRemovedCount(), c.removedAfter);
        EXPECT_TRUE(SortedPartIsSorted(table));
    }
}

TEST(StatechartReactionTable, AppendedRecordSortsBeforeAnEqualOneAndLookupsFindRecords) {
    StatechartReactionTable table(nullptr);
    table.Append(Make(5, 7, 1));
    table.Append(Make(2, 9, 2));
    table.Commit(false);
    table.Append(Make(5, 7, 3));
    table.Commit(false);
    ASSERT_EQ(table.GetSize(), 3u);
    EXPECT_EQ(table.GetRecord(0).word5, 2u);
    EXPECT_EQ(table.GetRecord(1).word5, 3u); // the newer record first
    EXPECT_EQ(table.GetRecord(2).word5, 1u);
    EXPECT_EQ(table.LowerBound(1), 0u);
    EXPECT_EQ(table.LowerBound(3), 1u);
    EXPECT_EQ(table.LowerBound(6), 3u);
    EXPECT_FALSE(table.MarkRemoved(Make(5, 8)));
    // A tail record is found too.
    table.Append(Make(4, 1, 4));
    EXPECT_TRUE(table.MarkRemoved(Make(4, 1)));
    EXPECT_FALSE(table.MarkRemoved(Make(4, 1)));
    DispatchCursor stray{0, nullptr};
    table.RemoveCursor(&stray); // not listed: nothing happens
}

} // namespace
