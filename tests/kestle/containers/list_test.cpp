#include "kestle/containers/intrusivelist.h"
#include "kestle/containers/list.h"
#include "tests/kestle/containers/testmemorylayer.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

namespace {

struct Item {
    Item* next = nullptr;
    int payload = 0;
    Item* previous = nullptr;
};
using ItemList = Kestle::IntrusiveList<Item, &Item::next, &Item::previous>;
using ItemQueue = Kestle::IntrusiveQueue<Item, &Item::next>;

std::vector<int> Walk(const ItemList& list) {
    std::vector<int> out;
    const Item* previous = nullptr;
    for (Item* e : list) {
        EXPECT_EQ(e->previous, previous);
        out.push_back(e->payload);
        previous = e;
    }
    EXPECT_EQ(list.Tail(), previous);
    return out;
}

TEST(IntrusiveList, PushRemoveInEitherOrder) {
    for (bool firstRemovedFirst : {true, false}) {
        SCOPED_TRACE(firstRemovedFirst);
        Item a{nullptr, 1}, b{nullptr, 2};
        ItemList list;
        list.PushFront(&a);
        list.PushBack(&b);
        EXPECT_EQ(list.Head(), &a);
        EXPECT_EQ(list.Tail(), &b);
        list.Remove(firstRemovedFirst ? &a : &b);
        list.Remove(firstRemovedFirst ? &b : &a);
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.Tail(), nullptr);
        for (Item* e : {&a, &b}) {
            EXPECT_EQ(e->next, nullptr);
            EXPECT_EQ(e->previous, nullptr);
        }
    }
}

TEST(IntrusiveList, MoveToBackAndOutsiders) {
    Item a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 3}, outsider{nullptr, 9};
    ItemList list;
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    list.MoveToBack(&c);
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3}));
    list.MoveToBack(&a);
    EXPECT_EQ(Walk(list), (std::vector<int>{2, 3, 1}));
    list.Remove(&outsider);
    EXPECT_EQ(Walk(list), (std::vector<int>{2, 3, 1}));
    EXPECT_FALSE(list.Contains(&outsider));
    EXPECT_TRUE(list.Contains(&a));
    Item d{nullptr, 4}, e{nullptr, 5};
    list.InsertBefore(&b, &d);
    list.InsertAfter(&a, &e);
    EXPECT_EQ(Walk(list), (std::vector<int>{4, 2, 3, 1, 5}));
    ItemList::IteratorWithPrevious it(list);
    EXPECT_EQ(it.Before(), nullptr);
    it.Advance();
    EXPECT_EQ(it.Before(), &d);
    EXPECT_EQ(it.Current(), &b);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(b.next, nullptr);
}

TEST(IntrusiveList, RandomOperationsMatchStdList) {
    std::mt19937 rng(11);
    std::vector<Item> items(32);
    for (int i = 0; i < 32; ++i)
        items[i].payload = i;
    std::vector<bool> inList(32, false);
    std::list<int> model;
    ItemList list;
    for (int step = 0; step < 5000; ++step) {
        const int i = rng() % 32;
        Item* e = &items[i];
        switch (rng() % 5) {
        case 0:
            if (!inList[i]) {
                list.PushFront(e), model.push_front(i), inList[i] = true;
            }
            break;
        case 1:
            if (!inList[i]) {
                list.PushBack(e), model.push_back(i), inList[i] = true;
            }
            break;
        case 2:
            list.Remove(e);
            model.remove(i);
            inList[i] = false;
            break;
        case 3:
            if (inList[i]) {
                list.MoveToBack(e);
                model.remove(i);
                model.push_back(i);
            }
            break;
        case 4:
            if (Item* h = list.PopFront()) {
                ASSERT_EQ(h->payload, model.front());
                inList[model.front()] = false;
                model.pop_front();
            }
            break;
        }
        ASSERT_EQ(Walk(list), std::vector<int>(model.begin(), model.end())) << "step " << step;
    }
}

TEST(IntrusiveQueue, PushPopOrder) {
    Item a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 3};
    ItemQueue q;
    EXPECT_EQ(q.PopFront(), nullptr);
    q.PushBack(&a);
    q.PushBack(&b);
    q.PushFront(&c);
    EXPECT_EQ(q.Head(), &c);
    EXPECT_EQ(q.Tail(), &b);
    EXPECT_EQ(q.PopFront(), &c);
    EXPECT_EQ(c.next, nullptr);
    EXPECT_EQ(q.PopFront(), &a);
    EXPECT_EQ(q.PopFront(), &b);
    EXPECT_EQ(q.Tail(), nullptr);
    EXPECT_EQ(q.PopFront(), nullptr);
}

TEST(List, InsertClearAndSentinel) {
    Kestle::List<uint32_t> list;
    EXPECT_EQ(list.Sentinel()->next, list.Sentinel());
    list.Clear();
    EXPECT_EQ(list.Sentinel()->next, list.Sentinel());
    EXPECT_EQ(list.Sentinel()->previous, list.Sentinel());
    EXPECT_EQ(list.GetCount(), 0u);
    auto* two = list.PushBack(2);
    list.PushBack(3);
    list.Insert(two, 1);
    EXPECT_EQ(list.GetCount(), 3u);
    std::vector<uint32_t> seen;
    for (uint32_t v : list)
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(list.Next(list.First())->value, 2u);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.Sentinel()->next, list.Sentinel());

    struct Twelve {
        uint32_t a, b, c;
    };
    Kestle::List<Twelve> wide;
    wide.PushBack({1, 2, 3});
    EXPECT_EQ(wide.First()->value.c, 3u);
}

} // namespace

namespace {

TEST(List, FailedInsertKeepsCountAndLinks) {
    TestMemoryLayer layer;
    Kestle::List<uint32_t> list;
    list.PushBack(1);
    layer.refuse = 1;
    EXPECT_EQ(list.PushBack(2), nullptr);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Sentinel()->previous, list.Sentinel()->next);
    list.PushBack(3);
    std::vector<uint32_t> seen;
    for (uint32_t v : list)
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3}));
    list.Clear();
    EXPECT_EQ(layer.frees, 2);
}

} // namespace
