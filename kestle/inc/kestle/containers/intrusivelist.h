#pragma once
// Lists whose links live inside their elements; they never allocate. The owner of
// an element must remove it before the element dies, and must not push an element
// that is already in a list. The lists take no lock: owners guard them.

namespace Kestle {

// Doubly linked, with head and tail. NextLink and PreviousLink name the element's two
// embedded links. Destroying the list leaves the elements and their links as
// they are.
template <typename T, T* T::*NextLink, T* T::*PreviousLink>
class IntrusiveList {
public:
    IntrusiveList() = default;
    virtual ~IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    T* PushFront(T* e) {
        if (!m_head) {
            m_tail = e;
            e->*PreviousLink = nullptr;
            e->*NextLink = nullptr;
        } else {
            Link(e, m_head);
        }
        m_head = e;
        return e;
    }
    T* PushBack(T* e) {
        if (!m_tail) {
            m_head = e;
            e->*PreviousLink = nullptr;
            e->*NextLink = nullptr;
        } else {
            LinkAfter(m_tail, e);
        }
        m_tail = e;
        return e;
    }
    // Links e before position, an element of this list.
    T* InsertBefore(T* position, T* e) {
        Link(e, position);
        return e;
    }
    // Links e after position, an element of this list.
    T* InsertAfter(T* position, T* e) {
        LinkAfter(position, e);
        return e;
    }
    // Unlinks e and clears its links; an element that is not in the list (both
    // links null, not the head) leaves the list unchanged.
    void Remove(T* e) {
        T* previous = e->*PreviousLink;
        T* next = e->*NextLink;
        if (previous)
            previous->*NextLink = next;
        else if (e == m_head)
            m_head = next;
        if (next)
            next->*PreviousLink = previous;
        else if (e == m_tail)
            m_tail = previous;
        e->*PreviousLink = nullptr;
        e->*NextLink = nullptr;
    }
    // Unlinks the head and returns it; null when empty.
    T* PopFront() {
        T* h = m_head;
        if (!h)
            return nullptr;
        m_head = h->*NextLink;
        if (m_head)
            m_head->*PreviousLink = nullptr;
        else
            m_tail = nullptr;
        h->*PreviousLink = nullptr;
        h->*NextLink = nullptr;
        return h;
    }
    void MoveToBack(T* e) {
        T* next = e->*NextLink;
        if (!next)
            return;
        next->*PreviousLink = e->*PreviousLink;
        if (e->*PreviousLink)
            (e->*PreviousLink)->*NextLink = next;
        else
            m_head = next;
        e->*PreviousLink = m_tail;
        e->*NextLink = nullptr;
        m_tail->*NextLink = e;
        m_tail = e;
    }
    bool Contains(const T* e) const {
        for (T* at = m_head; at; at = at->*NextLink)
            if (at == e)
                return true;
        return false;
    }
    void Clear() {
        while (PopFront()) {
        }
    }

    T* Head() const { return m_head; }
    T* Tail() const { return m_tail; }
    bool IsEmpty() const { return m_head == nullptr; }

    class Iterator {
    public:
        Iterator(const IntrusiveList* list, T* current) : m_list(list), m_current(current) {}
        T* operator*() const { return m_current; }
        Iterator& operator++() {
            m_current = m_current->*NextLink;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_current != other.m_current; }
        bool operator==(const Iterator& other) const { return m_current == other.m_current; }

    private:
        const IntrusiveList* m_list;
        T* m_current;
    };
    // Also keeps the element visited before the current one (null at the start).
    class IteratorWithPrevious {
    public:
        explicit IteratorWithPrevious(const IntrusiveList& list) : m_list(&list), m_current(list.m_head) {}
        T* Current() const { return m_current; }
        T* Before() const { return m_previous; }
        void Advance() {
            m_previous = m_current;
            m_current = m_current->*NextLink;
        }

    private:
        const IntrusiveList* m_list;
        T* m_current;
        T* m_previous = nullptr;
    };
    Iterator begin() const { return Iterator(this, m_head); }
    Iterator end() const { return Iterator(this, nullptr); }

private:
    // Links e before p.
    void Link(T* e, T* p) {
        e->*NextLink = p;
        e->*PreviousLink = p->*PreviousLink;
        p->*PreviousLink = e;
        if (e->*PreviousLink)
            (e->*PreviousLink)->*NextLink = e;
        else
            m_head = e;
    }
    // Links e after p.
    void LinkAfter(T* p, T* e) {
        e->*PreviousLink = p;
        e->*NextLink = p->*NextLink;
        p->*NextLink = e;
        if (e->*NextLink)
            (e->*NextLink)->*PreviousLink = e;
        else
            m_tail = e;
    }

    T* m_head = nullptr;
    T* m_tail = nullptr;
};

// Singly linked, with head and tail; its push and pop operations are virtual so
// that owners can extend them.
template <typename T, T* T::*NextLink>
class IntrusiveQueue {
public:
    IntrusiveQueue() = default;
    virtual ~IntrusiveQueue() = default;
    IntrusiveQueue(const IntrusiveQueue&) = delete;
    IntrusiveQueue& operator=(const IntrusiveQueue&) = delete;

    virtual void PushFront(T* e) {
        if (m_head)
            e->*NextLink = m_head;
        else {
            e->*NextLink = nullptr;
            m_tail = e;
        }
        m_head = e;
    }
    virtual void PushBack(T* e) {
        e->*NextLink = nullptr;
        if (m_head) {
            m_tail->*NextLink = e;
            m_tail = e;
        } else {
            m_head = m_tail = e;
        }
    }
    // Unlinks the head, clears its link and returns it; null when empty.
    virtual T* PopFront() {
        T* h = m_head;
        if (!h)
            return nullptr;
        m_head = h->*NextLink;
        if (!m_head)
            m_tail = nullptr;
        h->*NextLink = nullptr;
        return h;
    }

    T* Head() const { return m_head; }
    T* Tail() const { return m_tail; }
    bool IsEmpty() const { return m_head == nullptr; }

private:
    T* m_head = nullptr;
    T* m_tail = nullptr;
};

} // namespace Kestle
