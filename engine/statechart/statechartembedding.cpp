// Statecharts embedded in the slots of a hosting state: attaching, detaching,
// the change of root that follows, and their start and stop with the host.

#include "engine/statechart/statechart.h"

#include <algorithm>

bool Statechart::SlotRange(const StatechartStateDesc* slotState, uint32_t* begin, uint32_t* end) const {
    if (!slotState || !slotState->HasEmbeddedSlots())
        return false;
    *begin = std::min<uint32_t>(slotState->EmbeddedIndexBegin, m_embedded.GetSize());
    *end = std::min<uint32_t>(*begin + slotState->EmbeddedCount, m_embedded.GetSize());
    return *begin < *end;
}

void Statechart::SetRoot(Statechart* newRoot) {
    RemoveFunctionRecords();
    m_root = newRoot;
    if (UpdateOrderRanges() && newRoot->m_dispatchData)
        newRoot->m_dispatchData->table.Renumber();
    AddFunctionRecords();
    for (Statechart* child : m_embedded)
        if (child && child->m_root != newRoot)
            child->SetRoot(newRoot);
}

Statechart* Statechart::DetachSlot(uint32_t slot) {
    Statechart* child = m_embedded[slot];
    if (!child)
        return nullptr;
    m_embedded[slot] = nullptr;
    child->m_embeddedParentStatechart = nullptr;
    child->m_embeddedParentStateDesc = nullptr;
    child->m_embeddedParentStateIndex = kNotEmbedded;
    child->SetRoot(child);
    return child;
}

void Statechart::AttachChild(StatechartStateDesc* slotState, Statechart* child) {
    uint32_t begin, end;
    if (!child || child == this || !SlotRange(slotState, &begin, &end))
        return;
    if (m_embedded[begin] == child)
        return;
    // The occupant leaves the tree whole: its records go back to a table of its own.
    DetachSlot(begin);
    if (Statechart* host = child->m_embeddedParentStatechart)
        host->DetachChildFromSlots(child->m_embeddedParentStateDesc, child);
    m_embedded[begin] = child;
    child->m_embeddedParentStatechart = this;
    child->m_embeddedParentStateDesc = slotState;
    child->m_embeddedParentStateIndex = uint8_t(begin);
    child->SetRoot(m_root);
}

void Statechart::AttachChildToFreeSlot(StatechartStateDesc* slotState, Statechart* child) {
    uint32_t begin, end;
    if (!child || child == this || !SlotRange(slotState, &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot) {
        if (m_embedded[slot])
            continue;
        if (Statechart* host = child->m_embeddedParentStatechart)
            host->DetachChildFromSlots(child->m_embeddedParentStateDesc, child);
        m_embedded[slot] = child;
        child->m_embeddedParentStatechart = this;
        child->m_embeddedParentStateDesc = slotState;
        child->m_embeddedParentStateIndex = uint8_t(slot);
        child->SetRoot(m_root);
        return;
    }
}

Statechart* Statechart::DetachChild(StatechartStateDesc* slotState) {
    uint32_t begin, end;
    if (!SlotRange(slotState, &begin, &end))
        return nullptr;
    return DetachSlot(begin);
}

void Statechart::DetachChildFromSlots(StatechartStateDesc* slotState, Statechart* child) {
    uint32_t begin, end;
    if (!child || !SlotRange(slotState, &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot) {
        if (m_embedded[slot] == child) {
            DetachSlot(slot);
            return;
        }
    }
}

void Statechart::DetachAllInSlots(StatechartStateDesc* slotState) {
    uint32_t begin, end;
    if (!SlotRange(slotState, &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot)
        DetachSlot(slot);
}

void Statechart::DeleteChild(StatechartStateDesc* slotState, Statechart* child) {
    DetachChildFromSlots(slotState, child);
    Object::Delete(child);
}

void Statechart::DeleteAllInSlots(StatechartStateDesc* slotState) {
    uint32_t begin, end;
    if (!SlotRange(slotState, &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot)
        Object::Delete(DetachSlot(slot));
}

void Statechart::DeleteAllEmbedded() {
    for (uint32_t slot = 0; slot < m_embedded.GetSize(); ++slot)
        Object::Delete(DetachSlot(slot));
}

void Statechart::CollectEmbedded(StatechartStateDesc* slotState, SmallArray<Statechart*>* out) const {
    uint32_t begin, end;
    if (!out || !SlotRange(slotState, &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot)
        if (m_embedded[slot])
            out->PushBack(m_embedded[slot]);
}

void Statechart::StartEmbedded(StatechartState* state) {
    uint32_t begin, end;
    if (!state || !SlotRange(state->GetStateDesc(), &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot) {
        if (Statechart* child = m_embedded[slot]) {
            child->m_embeddedParentState = state;
            child->Start();
        }
    }
}

void Statechart::StopEmbedded(StatechartState* state) {
    uint32_t begin, end;
    if (!state || !SlotRange(state->GetStateDesc(), &begin, &end))
        return;
    for (uint32_t slot = begin; slot < end; ++slot) {
        if (Statechart* child = m_embedded[slot]) {
            child->Stop();
            child->m_embeddedParentState = nullptr;
        }
    }
}

bool Statechart::Equals(const Statechart* a, const Statechart* b) {
    if (a == b)
        return true;
    if (!a || !b || a->m_desc != b->m_desc || a->m_embedded.GetSize() != b->m_embedded.GetSize())
        return false;
    for (uint32_t slot = 0; slot < a->m_embedded.GetSize(); ++slot)
        if (!Equals(a->m_embedded[slot], b->m_embedded[slot]))
            return false;
    return true;
}
