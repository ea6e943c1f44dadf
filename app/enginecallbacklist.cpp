#include "app/enginecallbacklist.h"

void EngineCallbackNode::Unlink() {
    if (!m_linked)
        return;
    m_previous->m_next = m_next;
    m_next->m_previous = m_previous;
    m_next = m_previous = nullptr;
    m_list = nullptr;
    m_linked = false;
}

EngineCallbackList::EngineCallbackList() {
    m_head.m_next = &m_head;
    m_head.m_previous = &m_head;
    m_head.m_list = this;
}

EngineCallbackList::~EngineCallbackList() {
    while (!IsEmpty())
        m_head.m_next->Unlink();
}

void EngineCallbackList::Link(EngineCallbackNode* node) {
    if (node == nullptr || node == &m_head)
        return;
    node->Unlink();
    node->m_previous = m_head.m_previous;
    node->m_next = &m_head;
    m_head.m_previous->m_next = node;
    m_head.m_previous = node;
    node->m_list = this;
    node->m_linked = true;
}

void EngineCallbackList::Call(World* world) {
    EngineCallbackNode* node = m_head.m_next;
    while (node->m_linked) {
        EngineCallbackNode* next = node->m_next;
        node->OnCallback(world);
        // A node that unlinked its successor leaves next dangling out of the list: stop
        // at the head instead of walking a node that left.
        if (!next->m_linked && next != &m_head)
            break;
        node = next;
    }
}

unsigned EngineCallbackList::GetCount() const {
    unsigned n = 0;
    for (const EngineCallbackNode* node = m_head.m_next; node != &m_head; node = node->m_next)
        ++n;
    return n;
}
