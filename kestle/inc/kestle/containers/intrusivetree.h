#pragma once
// An intrusive binary search tree keyed by an unsigned 32-bit value. Nodes live in
// the registered objects and store no balance information; when the balance flag
// is set, every insertion and removal ends with a full rebalance that recomputes
// heights, so each balanced change costs O(n). Equal keys are allowed (inserted to
// the right). No lock: owners guard the tree.

#include "kestle/containers/bigarray.h"

#include <cstdint>

namespace Kestle {

struct IntrusiveTreeNode {
    IntrusiveTreeNode* left = nullptr;
    IntrusiveTreeNode* right = nullptr;
    uint32_t key = 0;
};

class IntrusiveTree {
public:
    struct FindResult {
        IntrusiveTree* tree;
        IntrusiveTreeNode* node; // null when the key is absent
        IntrusiveTreeNode* parent;
    };

    explicit IntrusiveTree(bool balance = false) : m_balance(balance ? 1 : 0) {}
    IntrusiveTree(const IntrusiveTree&) = delete;
    IntrusiveTree& operator=(const IntrusiveTree&) = delete;

    // Links the node as a leaf (its links are cleared first).
    void Insert(IntrusiveTreeNode* node);
    FindResult Find(uint32_t key);
    // Unlinks the first node found with the key and clears its links.
    bool Remove(uint32_t key);
    // Removes every node; the balance flag is kept.
    void Clear();
    // Rotates until no node's subtrees differ in height by more than one.
    void Rebalance();

    // height(null) = -1.
    static int32_t Height(const IntrusiveTreeNode* node);

    IntrusiveTreeNode* Root() const { return m_root; }
    bool Balances() const { return m_balance != 0; }
    void SetBalance(bool balance) { m_balance = balance ? 1 : 0; }
    uintptr_t GetOwnerWord() const { return m_owner; }
    void SetOwnerWord(uintptr_t word) { m_owner = word; }

    // In ascending key order. The ancestor path grows past its 32 inline slots
    // for deep (unbalanced) trees.
    class Iterator {
    public:
        explicit Iterator(const IntrusiveTree& tree) : m_tree(&tree) {
            m_path.SetStorage(m_inlinePath, 0, kInlinePath, false, true);
        }
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;
        // The smallest node, or null for an empty tree.
        IntrusiveTreeNode* First();
        // The next node, or null at the end (or when the growing path could not grow).
        IntrusiveTreeNode* Next();
        IntrusiveTreeNode* Current() const { return m_current; }
        IntrusiveTreeNode* Parent() const { return m_path.IsEmpty() ? nullptr : m_path[m_path.GetSize() - 1]; }
        uint32_t Depth() const { return m_path.GetSize(); }

    private:
        bool Push(IntrusiveTreeNode* node);
        bool DescendLeft(IntrusiveTreeNode* from);

        static constexpr uint32_t kInlinePath = 32;

        const IntrusiveTree* m_tree;
        IntrusiveTreeNode* m_current = nullptr;
        // Ancestors; a BigArray so that even a degenerate chain past 16383 nodes walks.
        BigArray<IntrusiveTreeNode*> m_path;
        IntrusiveTreeNode* m_inlinePath[kInlinePath];
    };

private:
    // Puts child in node's place under parent (or as root).
    void ReplaceChild(IntrusiveTreeNode* parent, IntrusiveTreeNode* node, IntrusiveTreeNode* child);
    void RotateLeft(IntrusiveTreeNode* node, IntrusiveTreeNode* parent);
    void RotateRight(IntrusiveTreeNode* node, IntrusiveTreeNode* parent);

    uintptr_t m_owner = 0;
    IntrusiveTreeNode* m_root = nullptr;
    uint8_t m_balance;
};

} // namespace Kestle
