#include "kestle/containers/intrusivetree.h"

namespace Kestle {

namespace {

struct Unbalanced {
    IntrusiveTreeNode* node = nullptr;
    IntrusiveTreeNode* parent = nullptr;
    int32_t difference = 0;
    bool incomplete = false; // the walk ran out of memory for its stack
};

struct Frame {
    IntrusiveTreeNode* node;
    IntrusiveTreeNode* parent;
    int32_t leftHeight;
    uint32_t stage; // 0: visit left, 1: visit right, 2: finish
};

// Post-order walk computing heights bottom-up with an explicit stack, so that
// deep (unbalanced) trees cannot overflow the call stack. With found given, it
// stops at the first node whose subtrees differ by more than one.
int32_t PostOrderHeightDeep(IntrusiveTreeNode* root, IntrusiveTreeNode* rootParent, Unbalanced* found) {
    if (!root)
        return -1;
    Frame inlineFrames[64];
    BigArray<Frame> stack;
    stack.SetStorage(inlineFrames, 0, 64, false, true);
    stack.PushBack(Frame{root, rootParent, 0, 0});
    int32_t childHeight = -1;
    while (!stack.IsEmpty()) {
        Frame& f = stack[stack.GetSize() - 1];
        IntrusiveTreeNode* node = f.node;
        if (f.stage < 2) {
            IntrusiveTreeNode* child = f.stage == 0 ? node->left : node->right;
            if (f.stage == 1)
                f.leftHeight = childHeight;
            ++f.stage;
            if (child) {
                const uint32_t depth = stack.GetSize();
                if (stack.PushBack(Frame{child, node, 0, 0}) == depth) {
                    if (found)
                        found->incomplete = true;
                    return -1;
                }
            } else {
                childHeight = -1;
            }
            continue;
        }
        const int32_t left = f.leftHeight;
        const int32_t right = childHeight;
        const int32_t difference = left - right;
        if (found && (difference < -1 || difference > 1)) {
            found->node = node;
            found->parent = f.parent;
            found->difference = difference;
            return 0;
        }
        childHeight = (left > right ? left : right) + 1;
        stack.ForceSize(stack.GetSize() - 1);
    }
    return childHeight;
}

// The same walk by recursion, which is faster; subtrees below a depth that the
// call stack should not reach are handed to the explicit-stack walk.
constexpr uint32_t kRecursionDepth = 2048;

int32_t PostOrderHeight(IntrusiveTreeNode* node, IntrusiveTreeNode* parent, Unbalanced* found, uint32_t depth = 0) {
    if (!node)
        return -1;
    if (depth >= kRecursionDepth)
        return PostOrderHeightDeep(node, parent, found);
    const int32_t left = PostOrderHeight(node->left, node, found, depth + 1);
    if (found && (found->node || found->incomplete))
        return 0;
    const int32_t right = PostOrderHeight(node->right, node, found, depth + 1);
    if (found && (found->node || found->incomplete))
        return 0;
    const int32_t difference = left - right;
    if (found && (difference < -1 || difference > 1)) {
        found->node = node;
        found->parent = parent;
        found->difference = difference;
        return 0;
    }
    return (left > right ? left : right) + 1;
}

} // namespace

int32_t IntrusiveTree::Height(const IntrusiveTreeNode* node) {
    return PostOrderHeight(const_cast<IntrusiveTreeNode*>(node), nullptr, nullptr);
}

void IntrusiveTree::Insert(IntrusiveTreeNode* node) {
    node->left = nullptr;
    node->right = nullptr;
    if (!m_root) {
        m_root = node;
    } else {
        IntrusiveTreeNode* at = m_root;
        for (;;) {
            IntrusiveTreeNode*& next = node->key >= at->key ? at->right : at->left;
            if (!next) {
                next = node;
                break;
            }
            at = next;
        }
    }
    if (m_balance)
        Rebalance();
}

IntrusiveTree::FindResult IntrusiveTree::Find(uint32_t key) {
    IntrusiveTreeNode* parent = nullptr;
    IntrusiveTreeNode* at = m_root;
    while (at && at->key != key) {
        parent = at;
        at = key < at->key ? at->left : at->right;
    }
    return {this, at, at ? parent : nullptr};
}

void IntrusiveTree::ReplaceChild(IntrusiveTreeNode* parent, IntrusiveTreeNode* node, IntrusiveTreeNode* child) {
    if (!parent)
        m_root = child;
    else if (parent->left == node)
        parent->left = child;
    else
        parent->right = child;
}

bool IntrusiveTree::Remove(uint32_t key) {
    const FindResult found = Find(key);
    IntrusiveTreeNode* node = found.node;
    if (!node)
        return false;
    if (node->left && node->right) {
        // The in-order predecessor takes the node's place.
        IntrusiveTreeNode* mParent = node;
        IntrusiveTreeNode* m = node->left;
        while (m->right) {
            mParent = m;
            m = m->right;
        }
        if (mParent == node)
            node->left = m->left;
        else
            mParent->right = m->left;
        ReplaceChild(found.parent, node, m);
        m->left = node->left;
        m->right = node->right;
    } else {
        ReplaceChild(found.parent, node, node->left ? node->left : node->right);
    }
    node->left = nullptr;
    node->right = nullptr;
    if (m_root && m_balance)
        Rebalance();
    return true;
}

void IntrusiveTree::Clear() {
    const uint8_t balance = m_balance;
    m_balance = 0;
    while (m_root)
        Remove(m_root->key);
    m_balance = balance;
}

void IntrusiveTree::RotateLeft(IntrusiveTreeNode* node, IntrusiveTreeNode* parent) {
    IntrusiveTreeNode* r = node->right;
    if (Height(r->right) < Height(r->left)) {
        // The inner side is higher: straighten it first; the next pass returns here.
        RotateRight(r, node);
        return;
    }
    node->right = r->left;
    r->left = node;
    ReplaceChild(parent, node, r);
}

void IntrusiveTree::RotateRight(IntrusiveTreeNode* node, IntrusiveTreeNode* parent) {
    IntrusiveTreeNode* l = node->left;
    if (Height(l->left) < Height(l->right)) {
        RotateLeft(l, node);
        return;
    }
    node->left = l->right;
    l->right = node;
    ReplaceChild(parent, node, l);
}

void IntrusiveTree::Rebalance() {
    for (;;) {
        Unbalanced found;
        PostOrderHeight(m_root, nullptr, &found);
        if (!found.node)
            return;
        if (found.difference <= -2)
            RotateLeft(found.node, found.parent);
        else
            RotateRight(found.node, found.parent);
    }
}

bool IntrusiveTree::Iterator::Push(IntrusiveTreeNode* node) {
    const uint32_t depth = m_path.GetSize();
    if (m_path.PushBack(node) != depth)
        return true;
    m_current = nullptr; // the path could not grow: end the walk rather than skip nodes
    return false;
}

bool IntrusiveTree::Iterator::DescendLeft(IntrusiveTreeNode* from) {
    m_current = from;
    while (m_current->left) {
        if (!Push(m_current))
            return false;
        m_current = m_current->left;
    }
    return true;
}

IntrusiveTreeNode* IntrusiveTree::Iterator::First() {
    m_path.ForceSize(0);
    m_current = nullptr;
    if (m_tree->m_root)
        DescendLeft(m_tree->m_root);
    return m_current;
}

IntrusiveTreeNode* IntrusiveTree::Iterator::Next() {
    if (!m_current)
        return nullptr;
    if (m_current->right) {
        if (Push(m_current))
            DescendLeft(m_current->right);
        return m_current;
    }
    // Climb until we come up from a left child.
    for (;;) {
        const uint32_t depth = m_path.GetSize();
        if (depth == 0) {
            m_current = nullptr;
            return nullptr;
        }
        IntrusiveTreeNode* parent = m_path[depth - 1];
        m_path.ForceSize(depth - 1);
        if (parent->left == m_current) {
            m_current = parent;
            return m_current;
        }
        m_current = parent;
    }
}

} // namespace Kestle
