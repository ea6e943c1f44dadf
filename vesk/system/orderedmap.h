#pragma once
// The player's ordered map: a red-black tree whose header keeps the leftmost and
// rightmost nodes, the root and the size. Nodes come from the host with the map's
// owner as context; a failed allocation inserts nothing.

#include "vesk/system/vesksystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace Vesk {

template <typename K, typename V, typename Less = std::less<K>>
class OrderedMap {
public:
    struct Node {
        Node* left;
        Node* right;
        Node* parent;
        bool red;
        K key;
        V value;
    };

    OrderedMap() = default;
    explicit OrderedMap(void* owner) : m_owner(owner) {}
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;
    ~OrderedMap() { Clear(); }

    size_t Size() const { return m_size; }
    Node* First() const { return m_leftmost; }
    Node* Last() const { return m_rightmost; }
    Node* Root() const { return m_root; }
    void* Owner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }

    // The first node whose key is not less than key, or null.
    Node* LowerBound(const K& key) const {
        Node* n = m_root;
        Node* result = nullptr;
        while (n) {
            if (m_less(n->key, key)) {
                n = n->right;
            } else {
                result = n;
                n = n->left;
            }
        }
        return result;
    }

    Node* Find(const K& key) const {
        Node* n = LowerBound(key);
        return n && !m_less(key, n->key) ? n : nullptr;
    }

    // The node with the key, and whether it was inserted now. {null, false} when
    // the node cannot be allocated.
    std::pair<Node*, bool> InsertUnique(const K& key, const V& value) {
        Node* parent = nullptr;
        Node* n = m_root;
        bool goLeft = true;
        while (n) {
            parent = n;
            if (m_less(key, n->key)) {
                goLeft = true;
                n = n->left;
            } else if (m_less(n->key, key)) {
                goLeft = false;
                n = n->right;
            } else {
                return {n, false};
            }
        }
        void* storage = VeskSystem::HostAlloc(sizeof(Node), alignof(Node) > 8 ? 16 : 8, m_owner);
        if (storage == nullptr)
            return {nullptr, false};
        Node* node = new (storage) Node{nullptr, nullptr, parent, true, key, value};
        if (parent == nullptr) {
            m_root = node;
            m_leftmost = m_rightmost = node;
        } else if (goLeft) {
            parent->left = node;
            if (parent == m_leftmost)
                m_leftmost = node;
        } else {
            parent->right = node;
            if (parent == m_rightmost)
                m_rightmost = node;
        }
        ++m_size;
        InsertFixup(node);
        return {node, true};
    }

    // Removes the node and returns its successor.
    Node* Erase(Node* z) {
        Node* next = Successor(z);
        Unlink(z);
        z->~Node();
        VeskSystem::HostFree(z);
        --m_size;
        return next;
    }

    // Removes every node with the key; returns how many went.
    size_t EraseKey(const K& key) {
        size_t removed = 0;
        Node* n = Find(key);
        while (n && !m_less(key, n->key) && !m_less(n->key, key)) {
            n = Erase(n);
            ++removed;
        }
        return removed;
    }

    static Node* Successor(Node* n) {
        if (n == nullptr)
            return nullptr;
        if (n->right) {
            n = n->right;
            while (n->left)
                n = n->left;
            return n;
        }
        Node* p = n->parent;
        while (p && n == p->right) {
            n = p;
            p = p->parent;
        }
        return p;
    }

    static Node* Predecessor(Node* n) {
        if (n == nullptr)
            return nullptr;
        if (n->left) {
            n = n->left;
            while (n->right)
                n = n->right;
            return n;
        }
        Node* p = n->parent;
        while (p && n == p->left) {
            n = p;
            p = p->parent;
        }
        return p;
    }

    void Clear() {
        FreeSubtree(m_root);
        m_root = m_leftmost = m_rightmost = nullptr;
        m_size = 0;
    }

    // Black-height check for tests: -1 when a red-black rule is broken.
    int CheckedBlackHeight() const { return BlackHeight(m_root, nullptr); }

private:
    static bool IsRed(const Node* n) { return n != nullptr && n->red; }

    int BlackHeight(const Node* n, const Node* parent) const {
        if (n == nullptr)
            return 1;
        if (n->parent != parent)
            return -1;
        if (n->red && (IsRed(n->left) || IsRed(n->right)))
            return -1;
        if ((n->left && !m_less(n->left->key, n->key)) || (n->right && !m_less(n->key, n->right->key)))
            return -1;
        const int l = BlackHeight(n->left, n);
        const int r = BlackHeight(n->right, n);
        if (l < 0 || r < 0 || l != r)
            return -1;
        return l + (n->red ? 0 : 1);
    }

    void FreeSubtree(Node* n) {
        while (n) {
            FreeSubtree(n->right);
            Node* left = n->left;
            n->~Node();
            VeskSystem::HostFree(n);
            n = left;
        }
    }

    void RotateLeft(Node* x) {
        Node* y = x->right;
        x->right = y->left;
        if (y->left)
            y->left->parent = x;
        y->parent = x->parent;
        if (x->parent == nullptr)
            m_root = y;
        else if (x == x->parent->left)
            x->parent->left = y;
        else
            x->parent->right = y;
        y->left = x;
        x->parent = y;
    }

    void RotateRight(Node* x) {
        Node* y = x->left;
        x->left = y->right;
        if (y->right)
            y->right->parent = x;
        y->parent = x->parent;
        if (x->parent == nullptr)
            m_root = y;
        else if (x == x->parent->right)
            x->parent->right = y;
        else
            x->parent->left = y;
        y->right = x;
        x->parent = y;
    }

    void InsertFixup(Node* z) {
        while (IsRed(z->parent)) {
            Node* p = z->parent;
            Node* g = p->parent;
            if (p == g->left) {
                Node* u = g->right;
                if (IsRed(u)) {
                    p->red = false;
                    u->red = false;
                    g->red = true;
                    z = g;
                } else {
                    if (z == p->right) {
                        z = p;
                        RotateLeft(z);
                        p = z->parent;
                    }
                    p->red = false;
                    g->red = true;
                    RotateRight(g);
                }
            } else {
                Node* u = g->left;
                if (IsRed(u)) {
                    p->red = false;
                    u->red = false;
                    g->red = true;
                    z = g;
                } else {
                    if (z == p->left) {
                        z = p;
                        RotateRight(z);
                        p = z->parent;
                    }
                    p->red = false;
                    g->red = true;
                    RotateLeft(g);
                }
            }
        }
        m_root->red = false;
    }

    void Transplant(Node* u, Node* v) {
        if (u->parent == nullptr)
            m_root = v;
        else if (u == u->parent->left)
            u->parent->left = v;
        else
            u->parent->right = v;
        if (v)
            v->parent = u->parent;
    }

    void Unlink(Node* z) {
        if (z == m_leftmost)
            m_leftmost = Successor(z);
        if (z == m_rightmost)
            m_rightmost = Predecessor(z);
        Node* x;
        Node* xParent;
        bool removedBlack = !z->red;
        if (z->left == nullptr) {
            x = z->right;
            xParent = z->parent;
            Transplant(z, z->right);
        } else if (z->right == nullptr) {
            x = z->left;
            xParent = z->parent;
            Transplant(z, z->left);
        } else {
            Node* y = z->right;
            while (y->left)
                y = y->left;
            removedBlack = !y->red;
            x = y->right;
            if (y->parent == z) {
                xParent = y;
            } else {
                xParent = y->parent;
                Transplant(y, y->right);
                y->right = z->right;
                y->right->parent = y;
            }
            Transplant(z, y);
            y->left = z->left;
            y->left->parent = y;
            y->red = z->red;
        }
        if (removedBlack)
            EraseFixup(x, xParent);
    }

    void EraseFixup(Node* x, Node* parent) {
        while (x != m_root && !IsRed(x)) {
            if (x == parent->left) {
                Node* w = parent->right;
                if (IsRed(w)) {
                    w->red = false;
                    parent->red = true;
                    RotateLeft(parent);
                    w = parent->right;
                }
                if (!IsRed(w->left) && !IsRed(w->right)) {
                    w->red = true;
                    x = parent;
                    parent = x->parent;
                } else {
                    if (!IsRed(w->right)) {
                        w->left->red = false;
                        w->red = true;
                        RotateRight(w);
                        w = parent->right;
                    }
                    w->red = parent->red;
                    parent->red = false;
                    if (w->right)
                        w->right->red = false;
                    RotateLeft(parent);
                    x = m_root;
                    break;
                }
            } else {
                Node* w = parent->left;
                if (IsRed(w)) {
                    w->red = false;
                    parent->red = true;
                    RotateRight(parent);
                    w = parent->left;
                }
                if (!IsRed(w->left) && !IsRed(w->right)) {
                    w->red = true;
                    x = parent;
                    parent = x->parent;
                } else {
                    if (!IsRed(w->left)) {
                        w->right->red = false;
                        w->red = true;
                        RotateLeft(w);
                        w = parent->left;
                    }
                    w->red = parent->red;
                    parent->red = false;
                    if (w->left)
                        w->left->red = false;
                    RotateRight(parent);
                    x = m_root;
                    break;
                }
            }
        }
        if (x)
            x->red = false;
    }

    void* m_owner = nullptr;
    Node* m_leftmost = nullptr;
    Node* m_rightmost = nullptr;
    Node* m_root = nullptr;
    size_t m_size = 0;
    [[no_unique_address]] Less m_less{};
};

} // namespace Vesk
