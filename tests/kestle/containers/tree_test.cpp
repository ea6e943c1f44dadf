#include "kestle/containers/containerfault.h"
#include "kestle/containers/intrusivetree.h"
#include "kestle/containers/redblacktree.h"
#include "tests/kestle/containers/testmemorylayer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using Kestle::IntrusiveTree;
using Kestle::IntrusiveTreeNode;
using Kestle::RedBlackTree;
using Kestle::RedBlackTreeNode;

std::vector<uint32_t> InOrder(const IntrusiveTree& tree) {
    std::vector<uint32_t> keys;
    IntrusiveTree::Iterator it(tree);
    for (IntrusiveTreeNode* n = it.First(); n; n = it.Next())
        keys.push_back(n->key);
    return keys;
}

bool Balanced(const IntrusiveTreeNode* n) {
    if (!n)
        return true;
    const int32_t d = IntrusiveTree::Height(n->left) - IntrusiveTree::Height(n->right);
    return d >= -1 && d <= 1 && Balanced(n->left) && Balanced(n->right);
}

TEST(IntrusiveTree, ThreeKeysWithAndWithoutBalance) {
    for (bool balance : {true, false}) {
        SCOPED_TRACE(balance);
        IntrusiveTreeNode nodes[3];
        IntrusiveTree tree(balance);
        for (uint32_t i = 0; i < 3; ++i) {
            nodes[i].key = i + 1;
            tree.Insert(&nodes[i]);
        }
        if (balance) {
            EXPECT_EQ(tree.Root(), &nodes[1]);
            EXPECT_EQ(nodes[1].left, &nodes[0]);
            EXPECT_EQ(nodes[1].right, &nodes[2]);
        } else {
            EXPECT_EQ(tree.Root(), &nodes[0]);
            EXPECT_EQ(nodes[0].right, &nodes[1]);
            EXPECT_EQ(nodes[1].right, &nodes[2]);
            EXPECT_EQ(nodes[0].left, nullptr);
        }
    }
}

TEST(IntrusiveTree, RemoveFindClearAndIterate) {
    IntrusiveTreeNode nodes[4];
    const uint32_t keys[] = {5, 1, 9, 3};
    IntrusiveTree tree;
    for (int i = 0; i < 4; ++i) {
        nodes[i].key = keys[i];
        tree.Insert(&nodes[i]);
    }
    EXPECT_EQ(InOrder(tree), (std::vector<uint32_t>{1, 3, 5, 9}));
    EXPECT_FALSE(tree.Remove(4));
    EXPECT_EQ(InOrder(tree), (std::vector<uint32_t>{1, 3, 5, 9}));
    auto found = tree.Find(3);
    EXPECT_EQ(found.node, &nodes[3]);
    EXPECT_EQ(found.parent, &nodes[1]);
    EXPECT_EQ(tree.Find(4).node, nullptr);
    // The root has two children: its in-order predecessor 3 takes its place.
    EXPECT_TRUE(tree.Remove(5));
    EXPECT_EQ(tree.Root(), &nodes[3]);
    EXPECT_EQ(nodes[3].left, &nodes[1]);
    EXPECT_EQ(nodes[3].right, &nodes[2]);
    EXPECT_EQ(nodes[1].right, nullptr);
    EXPECT_EQ(nodes[0].left, nullptr);
    EXPECT_EQ(InOrder(tree), (std::vector<uint32_t>{1, 3, 9}));
    tree.SetBalance(true);
    tree.Clear();
    EXPECT_TRUE(tree.Balances());
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(InOrder(tree), std::vector<uint32_t>{});
}

// A chain far deeper than the 32 inline path slots still iterates completely.
TEST(IntrusiveTree, DeepChainIterates) {
    std::vector<IntrusiveTreeNode> nodes(300);
    IntrusiveTree tree;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = 1000 - i; // a left-leaning chain
        tree.Insert(&nodes[i]);
    }
    const std::vector<uint32_t> keys = InOrder(tree);
    ASSERT_EQ(keys.size(), 300u);
    EXPECT_EQ(keys.front(), 701u);
    EXPECT_EQ(keys.back(), 1000u);
    tree.Rebalance();
    EXPECT_TRUE(Balanced(tree.Root()));
    EXPECT_EQ(InOrder(tree), keys);
}

// Heights and iteration of a chain far deeper than a call stack could recurse.
TEST(IntrusiveTree, VeryDeepChainHasNoRecursionLimit) {
    std::vector<IntrusiveTreeNode> nodes(200000);
    IntrusiveTree tree;
    IntrusiveTreeNode* last = nullptr;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = i;
        if (last)
            last->right = &nodes[i]; // linked directly: Insert would walk the chain each time
        else
            tree.Insert(&nodes[i]);
        last = &nodes[i];
    }
    EXPECT_EQ(IntrusiveTree::Height(tree.Root()), 199999);
    EXPECT_EQ(InOrder(tree).size(), nodes.size());
    EXPECT_TRUE(tree.Remove(199999));
    EXPECT_EQ(IntrusiveTree::Height(tree.Root()), 199998);
}

// When the path cannot grow, the walk ends instead of skipping or repeating nodes.
TEST(IntrusiveTree, IteratorEndsWhenPathCannotGrow) {
    static int faults;
    faults = 0;
    auto previous = Kestle::SetContainerFaultHandler([](const char*, const char*, unsigned) { ++faults; });
    std::vector<IntrusiveTreeNode> nodes(40);
    IntrusiveTree tree;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = 100 - i;
        tree.Insert(&nodes[i]);
    }
    {
        TestMemoryLayer layer;
        layer.refuse = 1000;
        IntrusiveTree::Iterator it(tree);
        EXPECT_EQ(it.First(), nullptr);
        EXPECT_EQ(it.Next(), nullptr);
        layer.refuse = 0;
    }
    EXPECT_GT(faults, 0);
    Kestle::SetContainerFaultHandler(previous);
    EXPECT_EQ(InOrder(tree).size(), 40u);
}

TEST(IntrusiveTree, RandomOperationsMatchMultimap) {
    for (bool balance : {true, false}) {
        SCOPED_TRACE(balance);
        std::mt19937 rng(balance ? 3 : 4);
        std::vector<IntrusiveTreeNode> nodes(120);
        std::vector<bool> inTree(nodes.size(), false);
        std::multimap<uint32_t, IntrusiveTreeNode*> model;
        IntrusiveTree tree(balance);
        for (int step = 0; step < 1500; ++step) {
            const uint32_t i = rng() % nodes.size();
            if (!inTree[i]) {
                nodes[i].key = rng() % 60;
                tree.Insert(&nodes[i]);
                model.emplace(nodes[i].key, &nodes[i]);
                inTree[i] = true;
            } else {
                const uint32_t key = nodes[i].key;
                auto found = tree.Find(key);
                ASSERT_NE(found.node, nullptr);
                IntrusiveTreeNode* removed = found.node;
                ASSERT_TRUE(tree.Remove(key));
                ASSERT_EQ(removed->left, nullptr);
                ASSERT_EQ(removed->right, nullptr);
                auto range = model.equal_range(key);
                for (auto it = range.first; it != range.second; ++it) {
                    if (it->second == removed) {
                        model.erase(it);
                        break;
                    }
                }
                inTree[removed - nodes.data()] = false;
            }
            std::vector<uint32_t> expected;
            for (const auto& [k, n] : model)
                expected.push_back(k);
            ASSERT_EQ(InOrder(tree), expected) << "step " << step;
            if (balance) {
                ASSERT_TRUE(Balanced(tree.Root())) << "step " << step;
            }
        }
    }
}

// Red-black invariants: root black, no red node with a red child, equal black
// height on every path, parent links and header extremes consistent.
int32_t CheckNode(const RedBlackTreeNode* n, const RedBlackTreeNode* parent, bool& ok) {
    if (!n)
        return 1;
    if (n->parent != parent)
        ok = false;
    if (n->color == RedBlackTreeNode::kRed &&
        ((n->left && n->left->color == RedBlackTreeNode::kRed) ||
         (n->right && n->right->color == RedBlackTreeNode::kRed)))
        ok = false;
    if ((n->left && n->left->key >= n->key) || (n->right && n->right->key <= n->key))
        ok = false;
    const int32_t l = CheckNode(n->left, n, ok);
    const int32_t r = CheckNode(n->right, n, ok);
    if (l != r)
        ok = false;
    return l + (n->color == RedBlackTreeNode::kBlack ? 1 : 0);
}

bool Valid(const RedBlackTree& tree) {
    bool ok = true;
    const RedBlackTreeNode* root = tree.Root();
    if (root) {
        ok = root->color == RedBlackTreeNode::kBlack;
        CheckNode(root, tree.Header(), ok);
        const RedBlackTreeNode* l = root;
        while (l->left)
            l = l->left;
        const RedBlackTreeNode* r = root;
        while (r->right)
            r = r->right;
        ok = ok && tree.Begin() == l && tree.Decrement(tree.Header()) == r;
    } else {
        ok = tree.Begin() == tree.End();
    }
    return ok;
}

TEST(RedBlackTree, RandomOperationsMatchMap) {
    std::mt19937 rng(99);
    std::vector<RedBlackTreeNode> block(4000);
    RedBlackTree tree(block.data(), uint32_t(block.size()));
    std::map<uint32_t, uintptr_t> model;
    for (int step = 0; step < 6000; ++step) {
        const uint32_t key = rng() % 500;
        const uint32_t op = rng() % 3;
        if (op < 2 && tree.NodesUsed() < block.size()) {
            const uint32_t used = tree.NodesUsed();
            auto result = tree.InsertUnique(key, key * 7 + step);
            const bool fresh = model.find(key) == model.end();
            ASSERT_EQ(result.inserted, fresh);
            ASSERT_EQ(result.node->key, key);
            ASSERT_EQ(tree.NodesUsed(), used + (fresh ? 1 : 0));
            if (fresh)
                model[key] = key * 7 + step;
            ASSERT_EQ(result.node->value, model[key]);
        } else {
            RedBlackTreeNode* node = tree.Find(key);
            auto it = model.find(key);
            ASSERT_EQ(node == tree.End(), it == model.end());
            if (it != model.end()) {
                RedBlackTreeNode* following = tree.Erase(node);
                it = model.erase(it);
                if (it == model.end()) {
                    ASSERT_EQ(following, tree.End());
                } else {
                    ASSERT_EQ(following->key, it->first);
                }
            }
        }
        ASSERT_TRUE(Valid(tree)) << "step " << step;
        ASSERT_EQ(tree.GetSize(), model.size());
        // Bounds agree with the model for a probe key.
        const uint32_t probe = rng() % 520;
        auto lb = model.lower_bound(probe);
        RedBlackTreeNode* l = tree.LowerBound(probe);
        ASSERT_EQ(l == tree.End() ? ~0u : l->key, lb == model.end() ? ~0u : lb->first);
        auto ub = model.upper_bound(probe);
        RedBlackTreeNode* f = tree.Floor(probe);
        ASSERT_EQ(f == tree.End() ? ~0u : f->key, ub == model.begin() ? ~0u : std::prev(ub)->first);
    }
    // Full walk both ways.
    std::vector<uint32_t> forward, backward;
    for (RedBlackTreeNode* n = tree.Begin(); n != tree.End(); n = tree.Increment(n))
        forward.push_back(n->key);
    for (RedBlackTreeNode* n = tree.Decrement(tree.End()); n != tree.End(); n = tree.Decrement(n))
        backward.insert(backward.begin(), n->key);
    std::vector<uint32_t> expected;
    for (const auto& [k, v] : model)
        expected.push_back(k);
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
}

TEST(RedBlackTree, ExhaustedBlockRefuses) {
    static int faults;
    faults = 0;
    auto previous = Kestle::SetContainerFaultHandler([](const char*, const char*, unsigned) { ++faults; });
    RedBlackTreeNode block[2];
    RedBlackTree tree(block, 2);
    EXPECT_TRUE(tree.InsertUnique(10, 1).inserted);
    EXPECT_TRUE(tree.InsertUnique(20, 2).inserted);
    auto again = tree.InsertUnique(10, 5);
    EXPECT_FALSE(again.inserted);
    EXPECT_EQ(again.node, &block[0]);
    EXPECT_EQ(faults, 0);
    auto full = tree.InsertUnique(30, 3);
    EXPECT_FALSE(full.inserted);
    EXPECT_EQ(full.node, tree.Header());
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(tree.GetSize(), 2u);
    EXPECT_TRUE(Valid(tree));
    RedBlackTree empty;
    EXPECT_EQ(empty.InsertUnique(1, 1).node, empty.Header());
    EXPECT_EQ(empty.Find(1), empty.End());
    EXPECT_EQ(empty.Decrement(empty.End()), empty.End());
    EXPECT_EQ(faults, 2);
    Kestle::SetContainerFaultHandler(previous);
}

} // namespace
