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
        // The call unlinked the node that was next: go on from what follows the called
        // node now, or stop when the called node left the list as well.
        if (!next->m_linked && next != &m_head) {
            if (!node->m_linked)
                break;
            next = node->m_next;
        }
        node = next;
    }
}

unsigned EngineCallbackList::GetCount() const {
    unsigned n = 0;
    for (const EngineCallbackNode* node = m_head.m_next; node != &m_head; node = node->m_next)
        ++n;
    return n;
}
