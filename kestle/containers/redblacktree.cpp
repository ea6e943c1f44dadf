#include "kestle/containers/redblacktree.h"

#include "kestle/containers/containerfault.h"

#include <utility>

namespace Kestle {

namespace {
constexpr uint32_t kRed = RedBlackTreeNode::kRed;
constexpr uint32_t kBlack = RedBlackTreeNode::kBlack;

bool IsBlack(const RedBlackTreeNode* n) { return !n || n->color == kBlack; }

RedBlackTreeNode* Minimum(RedBlackTreeNode* n) {
    while (n->left)
        n = n->left;
    return n;
}
RedBlackTreeNode* Maximum(RedBlackTreeNode* n) {
    while (n->right)
        n = n->right;
    return n;
}
} // namespace

void RedBlackTree::Reset(RedBlackTreeNode* block, uint32_t nodeCapacity) {
    m_block = block;
    m_nodeCapacity = block ? nodeCapacity : 0;
    m_nextOffset = 0;
    m_size = 0;
    m_header.left = &m_header;
    m_header.right = &m_header;
    m_header.parent = nullptr;
    m_header.color = kRed;
    m_header.key = 0;
    m_header.value = 0;
}

void RedBlackTree::RotateLeft(RedBlackTreeNode* x) {
    RedBlackTreeNode* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (x == m_header.parent)
        m_header.parent = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void RedBlackTree::RotateRight(RedBlackTreeNode* x) {
    RedBlackTreeNode* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (x == m_header.parent)
        m_header.parent = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

void RedBlackTree::InsertFixUp(RedBlackTreeNode* x) {
    while (x != m_header.parent && x->parent->color == kRed) {
        RedBlackTreeNode* grand = x->parent->parent;
        if (x->parent == grand->left) {
            RedBlackTreeNode* uncle = grand->right;
            if (uncle && uncle->color == kRed) {
                x->parent->color = kBlack;
                uncle->color = kBlack;
                grand->color = kRed;
                x = grand;
            } else {
                if (x == x->parent->right) {
                    x = x->parent;
                    RotateLeft(x);
                }
                x->parent->color = kBlack;
                grand->color = kRed;
                RotateRight(grand);
            }
        } else {
            RedBlackTreeNode* uncle = grand->left;
            if (uncle && uncle->color == kRed) {
                x->parent->color = kBlack;
                uncle->color = kBlack;
                grand->color = kRed;
                x = grand;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    RotateRight(x);
                }
                x->parent->color = kBlack;
                grand->color = kRed;
                RotateLeft(grand);
            }
        }
    }
    m_header.parent->color = kBlack;
}

RedBlackTree::InsertResult RedBlackTree::InsertUnique(uint32_t key, uintptr_t value) {
    RedBlackTreeNode* y = &m_header;
    RedBlackTreeNode* x = m_header.parent;
    bool wentLeft = true;
    while (x) {
        y = x;
        wentLeft = key < x->key;
        x = wentLeft ? x->left : x->right;
    }
    if (!wentLeft || y != m_header.left) {
        RedBlackTreeNode* j = wentLeft ? Decrement(y) : y;
        if (!(j->key < key))
            return {j, false};
    }
    if (m_nextOffset / sizeof(RedBlackTreeNode) >= m_nodeCapacity) {
        KV_CONTAINER_ASSERT(!"RedBlackTree node block exhausted");
        return {&m_header, false};
    }
    RedBlackTreeNode* z =
        reinterpret_cast<RedBlackTreeNode*>(reinterpret_cast<char*>(m_block) + m_nextOffset);
    m_nextOffset += uint32_t(sizeof(RedBlackTreeNode));
    z->left = nullptr;
    z->right = nullptr;
    z->color = kRed;
    z->key = key;
    z->value = value;
    z->parent = y;
    if (y == &m_header || key < y->key) {
        y->left = z; // for an empty tree this sets the leftmost
        if (y == &m_header) {
            m_header.parent = z;
            m_header.right = z;
        } else if (y == m_header.left) {
            m_header.left = z;
        }
    } else {
        y->right = z;
        if (y == m_header.right)
            m_header.right = z;
    }
    InsertFixUp(z);
    ++m_size;
    return {z, true};
}

RedBlackTreeNode* RedBlackTree::Erase(RedBlackTreeNode* z) {
    RedBlackTreeNode* following = Increment(z);
    RedBlackTreeNode*& root = m_header.parent;
    RedBlackTreeNode* y = z;
    RedBlackTreeNode* x = nullptr;
    RedBlackTreeNode* xParent = nullptr;
    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        y = Minimum(y->right);
        x = y->right;
    }
    if (y != z) {
        // The successor y takes z's place and color.
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->parent->left == z)
            z->parent->left = y;
        else
            z->parent->right = y;
        y->parent = z->parent;
        std::swap(y->color, z->color);
        y = z;
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        if (root == z)
            root = x;
        else if (z->parent->left == z)
            z->parent->left = x;
        else
            z->parent->right = x;
        if (m_header.left == z)
            m_header.left = z->right ? Minimum(x) : z->parent;
        if (m_header.right == z)
            m_header.right = z->left ? Maximum(x) : z->parent;
    }
    if (y->color != kRed) {
        while (x != root && IsBlack(x)) {
            if (x == xParent->left) {
                RedBlackTreeNode* w = xParent->right;
                if (w->color == kRed) {
                    w->color = kBlack;
                    xParent->color = kRed;
                    RotateLeft(xParent);
                    w = xParent->right;
                }
                if (IsBlack(w->left) && IsBlack(w->right)) {
                    w->color = kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (IsBlack(w->right)) {
                        w->left->color = kBlack;
                        w->color = kRed;
                        RotateRight(w);
                        w = xParent->right;
                    }
                    w->color = xParent->color;
                    xParent->color = kBlack;
                    if (w->right)
                        w->right->color = kBlack;
                    RotateLeft(xParent);
                    break;
                }
            } else {
                RedBlackTreeNode* w = xParent->left;
                if (w->color == kRed) {
                    w->color = kBlack;
                    xParent->color = kRed;
                    RotateRight(xParent);
                    w = xParent->left;
                }
                if (IsBlack(w->right) && IsBlack(w->left)) {
                    w->color = kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (IsBlack(w->left)) {
                        w->right->color = kBlack;
                        w->color = kRed;
                        RotateLeft(w);
                        w = xParent->left;
                    }
                    w->color = xParent->color;
                    xParent->color = kBlack;
                    if (w->left)
                        w->left->color = kBlack;
                    RotateRight(xParent);
                    break;
                }
            }
        }
        if (x)
            x->color = kBlack;
    }
    if (!root) {
        m_header.left = &m_header;
        m_header.right = &m_header;
    }
    z->left = z->right = z->parent = nullptr;
    --m_size;
    return following;
}

RedBlackTreeNode* RedBlackTree::LowerBound(uint32_t key) const {
    RedBlackTreeNode* y = Header();
    RedBlackTreeNode* x = m_header.parent;
    while (x) {
        if (!(x->key < key)) {
            y = x;
            x = x->left;
        } else {
            x = x->right;
        }
    }
    return y;
}

RedBlackTreeNode* RedBlackTree::Find(uint32_t key) const {
    RedBlackTreeNode* j = LowerBound(key);
    return (j == Header() || key < j->key) ? Header() : j;
}

RedBlackTreeNode* RedBlackTree::Floor(uint32_t key) const {
    RedBlackTreeNode* y = Header();
    RedBlackTreeNode* x = m_header.parent;
    while (x) {
        if (!(key < x->key)) {
            y = x;
            x = x->right;
        } else {
            x = x->left;
        }
    }
    return y;
}

RedBlackTreeNode* RedBlackTree::Increment(RedBlackTreeNode* node) const {
    if (node == Header())
        return m_header.left;
    if (node->right)
        return Minimum(node->right);
    RedBlackTreeNode* y = node->parent;
    while (y != Header() && node == y->right) {
        node = y;
        y = y->parent;
    }
    return y;
}

RedBlackTreeNode* RedBlackTree::Decrement(RedBlackTreeNode* node) const {
    if (node == Header())
        return m_header.right;
    if (node->left)
        return Maximum(node->left);
    RedBlackTreeNode* y = node->parent;
    while (y != Header() && node == y->left) {
        node = y;
        y = y->parent;
    }
    return y;
}

} // namespace Kestle
