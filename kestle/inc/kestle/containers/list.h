#pragma once
// A circular doubly linked list with its sentinel inside the list object; the
// nodes {previous, next, value} are raw blocks from the memory interface. The
// list holds its own address, so it is neither copied nor moved.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Kestle {
class Allocator;

struct ListLinks {
    ListLinks* previous;
    ListLinks* next;
};

class ListBase {
public:
    ListBase(const ListBase&) = delete;
    ListBase& operator=(const ListBase&) = delete;

    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    Allocator* GetAllocator() const { return m_allocator; }
    const ListLinks* Sentinel() const { return &m_sentinel; }

protected:
    // A null allocator means the framework's default allocator.
    explicit ListBase(Allocator* allocator);
    ~ListBase() = default;

    // Allocates a node of nodeBytes and links it before position; null, with the
    // list unchanged, when the allocation fails.
    ListLinks* InsertNode(ListLinks* position, size_t nodeBytes);
    // Frees every node (each after destroy, when given) and empties the list.
    void ClearNodes(void (*destroy)(ListLinks* node));

    Allocator* m_allocator;
    ListLinks m_sentinel;
    uint32_t m_count = 0;
};

template <typename T>
class List : public ListBase {
public:
    struct Node : ListLinks {
        T value;
    };

    explicit List(Allocator* allocator = nullptr) : ListBase(allocator) {}
    ~List() { Clear(); }

    // Links a copy of value before position (the sentinel appends). Returns the
    // new node, or null with the list unchanged when the node cannot be had.
    Node* Insert(ListLinks* position, const T& value) {
        T copy(value);
        ListLinks* links = InsertNode(position, sizeof(Node));
        if (!links)
            return nullptr;
        Node* node = static_cast<Node*>(links);
        new (&node->value) T(std::move(copy));
        return node;
    }
    Node* PushBack(const T& value) { return Insert(&m_sentinel, value); }
    Node* PushFront(const T& value) { return Insert(m_sentinel.next, value); }

    void Clear() {
        ClearNodes([](ListLinks* links) { static_cast<Node*>(links)->value.~T(); });
    }

    Node* First() const { return m_count ? static_cast<Node*>(m_sentinel.next) : nullptr; }
    // The node after node, or null at the end.
    Node* Next(const Node* node) const {
        return node->next == &m_sentinel ? nullptr : static_cast<Node*>(node->next);
    }

    class Iterator {
    public:
        explicit Iterator(ListLinks* at) : m_at(at) {}
        T& operator*() const { return static_cast<Node*>(m_at)->value; }
        Iterator& operator++() {
            m_at = m_at->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        ListLinks* m_at;
    };
    Iterator begin() { return Iterator(m_sentinel.next); }
    Iterator end() { return Iterator(&m_sentinel); }
};

} // namespace Kestle
