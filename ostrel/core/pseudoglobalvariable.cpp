#include "ostrel/core/pseudoglobalvariable.h"

namespace Ostrel {

namespace {
// Changed at start-up and shutdown only, so not locked.
PseudoGlobalVariableRoot* s_head = nullptr;
uint32_t s_count = 0;
uint32_t s_instanceCount = 1;
} // namespace

void PseudoGlobalVariableList::Add(PseudoGlobalVariableRoot* variable) {
    variable->SetNext(nullptr);
    if (s_head == nullptr) {
        s_head = variable;
    } else {
        PseudoGlobalVariableRoot* last = s_head;
        while (last->GetNext() != nullptr)
            last = last->GetNext();
        last->SetNext(variable);
    }
    ++s_count;
}

void PseudoGlobalVariableList::Remove(PseudoGlobalVariableRoot* variable) {
    PseudoGlobalVariableRoot* previous = nullptr;
    for (PseudoGlobalVariableRoot* v = s_head; v != nullptr; previous = v, v = v->GetNext()) {
        if (v != variable)
            continue;
        if (previous)
            previous->SetNext(v->GetNext());
        else
            s_head = v->GetNext();
        v->SetNext(nullptr);
        --s_count;
        return;
    }
}

PseudoGlobalVariableRoot* PseudoGlobalVariableList::GetAt(uint32_t position) {
    PseudoGlobalVariableRoot* v = s_head;
    for (uint32_t i = 0; v != nullptr && i < position; ++i)
        v = v->GetNext();
    return v;
}

uint32_t PseudoGlobalVariableList::GetPosition(const PseudoGlobalVariableRoot* variable) {
    uint32_t i = 0;
    for (PseudoGlobalVariableRoot* v = s_head; v != nullptr; v = v->GetNext(), ++i)
        if (v == variable)
            return i;
    return kNotFound;
}

uint32_t PseudoGlobalVariableList::GetCount() { return s_count; }
uint32_t PseudoGlobalVariableList::GetInstanceCount() { return s_instanceCount; }

void PseudoGlobalVariableList::SetInstanceCount(uint32_t count) {
    s_instanceCount = count;
    for (PseudoGlobalVariableRoot* v = s_head; v != nullptr; v = v->GetNext())
        v->AllocateCopies();
}

void PseudoGlobalVariableList::ReleaseAllCopies() {
    for (PseudoGlobalVariableRoot* v = s_head; v != nullptr; v = v->GetNext())
        v->FreeCopies();
    s_instanceCount = 1;
}

void PseudoGlobalVariableList::ResetInstance(uint32_t instance) {
    for (PseudoGlobalVariableRoot* v = s_head; v != nullptr; v = v->GetNext())
        v->ResetCopy(instance);
}

} // namespace Ostrel
