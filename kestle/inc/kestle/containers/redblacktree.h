#pragma once
// A red-black tree keyed by an unsigned 32-bit value, with a header node as in the
// common ordered map (header: leftmost, rightmost, root; the root's parent is the
// header). Nodes come from a block the owner provides and are never returned to
// it; the tree refuses insertions once the block is exhausted. No lock: owners
// guard the tree.

#include <cstdint>

namespace Kestle {

struct RedBlackTreeNode {
    static constexpr uint32_t kRed = 0;
    static constexpr uint32_t kBlack = 1;

    RedBlackTreeNode* left;
    RedBlackTreeNode* right;
    RedBlackTreeNode* parent;
    uint32_t color;
    uint32_t key;
    uintptr_t value; // pointer-sized, so owners may keep addresses in it
};

class RedBlackTree {
public:
    struct InsertResult {
        RedBlackTreeNode* node;
        bool inserted;
    };

    RedBlackTree() { Reset(nullptr, 0); }
    RedBlackTree(RedBlackTreeNode* block, uint32_t nodeCapacity) { Reset(block, nodeCapacity); }
    RedBlackTree(const RedBlackTree&) = delete;
    RedBlackTree& operator=(const RedBlackTree&) = delete;

    // Empties the tree and takes its nodes from block from now on.
    void Reset(RedBlackTreeNode* block, uint32_t nodeCapacity);

    // {existing node, false} when the key is present (no node is consumed);
    // {header, false} when the block is exhausted (a bug: asserts).
    InsertResult InsertUnique(uint32_t key, uintptr_t value);
    // Unlinks the node and returns the node that followed it (the header at the end).
    RedBlackTreeNode* Erase(RedBlackTreeNode* node);

    // Each returns the header when no node qualifies.
    RedBlackTreeNode* Find(uint32_t key) const;
    RedBlackTreeNode* LowerBound(uint32_t key) const; // first key >= key
    RedBlackTreeNode* Floor(uint32_t key) const;      // last key <= key

    RedBlackTreeNode* Header() const { return const_cast<RedBlackTreeNode*>(&m_header); }
    RedBlackTreeNode* Begin() const { return m_header.left; }
    RedBlackTreeNode* End() const { return Header(); }
    RedBlackTreeNode* Root() const { return m_header.parent; }
    // The next node in key order (the header after the last).
    RedBlackTreeNode* Increment(RedBlackTreeNode* node) const;
    // The previous node; the decrement of the header is the rightmost node.
    RedBlackTreeNode* Decrement(RedBlackTreeNode* node) const;

    uint32_t GetSize() const { return m_size; }
    uint32_t NodesUsed() const { return m_nextOffset / uint32_t(sizeof(RedBlackTreeNode)); }
    uint32_t NodeCapacity() const { return m_nodeCapacity; }

private:
    void RotateLeft(RedBlackTreeNode* x);
    void RotateRight(RedBlackTreeNode* x);
    void InsertFixUp(RedBlackTreeNode* x);

    RedBlackTreeNode* m_block = nullptr;
    uint32_t m_nextOffset = 0; // bytes into the block
    uint32_t m_nodeCapacity = 0;
    uint32_t m_size = 0;
    RedBlackTreeNode m_header;
};

} // namespace Kestle
