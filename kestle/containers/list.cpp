#include "kestle/containers/list.h"

#include "kestle/containers/containermemory.h"
#include "kestle/memory/memdefaultallocator.h"

namespace Kestle {

ListBase::ListBase(Allocator* allocator) : m_allocator(allocator ? allocator : GetDefaultAllocator()) {
    m_sentinel.previous = &m_sentinel;
    m_sentinel.next = &m_sentinel;
}

ListLinks* ListBase::InsertNode(ListLinks* position, size_t nodeBytes) {
    ListLinks* node = static_cast<ListLinks*>(ContainerMemory::Allocate(nodeBytes, m_allocator));
    if (!node)
        return nullptr;
    node->previous = position->previous;
    node->next = position;
    position->previous->next = node;
    position->previous = node;
    ++m_count;
    return node;
}

void ListBase::ClearNodes(void (*destroy)(ListLinks* node)) {
    ListLinks* at = m_sentinel.next;
    while (at != &m_sentinel) {
        ListLinks* next = at->next;
        if (destroy)
            destroy(at);
        ContainerMemory::Free(at);
        at = next;
    }
    m_sentinel.previous = &m_sentinel;
    m_sentinel.next = &m_sentinel;
    m_count = 0;
}

} // namespace Kestle
