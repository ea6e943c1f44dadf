#include "vesk/core/valuestack.h"

#include "vesk/core/coreplayer.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

bool ValueStack::Grow() {
    const uint64_t fresh = capacity == 0 ? kFirstCapacity : uint64_t(capacity) * 2;
    if (fresh > UINT32_MAX / sizeof(ScriptValue))
        return false;
    auto* block = static_cast<ScriptValue*>(
        PlayerMemory::Allocate(core != nullptr ? core->heap : nullptr, nullptr, size_t(fresh) * sizeof(ScriptValue)));
    if (block == nullptr)
        return false;
    // Values move over as words; new slots start undefined.
    if (count != 0)
        std::memcpy(static_cast<void*>(block), items, size_t(count) * sizeof(ScriptValue));
    for (uint64_t i = count; i < fresh; ++i)
        block[i].word = ScriptValue::kUndefinedWord;
    PlayerMemory::Free(items);
    items = block;
    capacity = static_cast<uint32_t>(fresh);
    return true;
}

int32_t ValueStack::PushCopy(const ScriptValue& value) {
    if ((core != nullptr && core->abortScripts) || (count == capacity && !Grow()))
        return 0;
    ScriptValue& slot = items[count];
    slot.word = ScriptValue::kUndefinedWord;
    if (!slot.Assign(core, value))
        return 0;
    ++count;
    return 1;
}

int32_t ValueStack::PushMove(ScriptValue& value) {
    if ((core != nullptr && core->abortScripts) || (count == capacity && !Grow()))
        return 0;
    items[count].word = ScriptValue::kUndefinedWord;
    items[count].MoveFrom(value);
    ++count;
    return 1;
}

int32_t ValueStack::PushWord(ScriptValue value) {
    if ((core != nullptr && core->abortScripts) || (count == capacity && !Grow())) {
        value.Release();
        return 0;
    }
    items[count++] = value;
    return 1;
}

int32_t ValueStack::PushNumber(double number) {
    if ((core != nullptr && core->abortScripts) || (count == capacity && !Grow()))
        return 0;
    ScriptValue& slot = items[count];
    slot.word = ScriptValue::kUndefinedWord;
    if (!slot.SetNumber(core, number))
        return 0;
    ++count;
    return 1;
}

void ValueStack::Pop(ScriptValue* out) {
    if (count == 0) {
        out->Release();
        return;
    }
    --count;
    out->MoveFrom(items[count]);
}

void ValueStack::Drop() {
    if (count == 0)
        return;
    items[--count].Release();
}

int32_t ValueStack::TopNumericKind() const {
    if (count == 0)
        return -1;
    const uint32_t tag = items[count - 1].Resolved().Tag();
    return tag <= ScriptValue::kTagNumber ? static_cast<int32_t>(tag) : -1;
}

int32_t ValueStack::TopTwoNumericKinds() const {
    if (count < 2)
        return -1;
    const uint32_t top = items[count - 1].Resolved().Tag();
    const uint32_t second = items[count - 2].Resolved().Tag();
    if (top > ScriptValue::kTagNumber || second > ScriptValue::kTagNumber)
        return -1;
    return static_cast<int32_t>(top * 2 + second);
}

void ValueStack::Clear() {
    while (count != 0)
        items[--count].Release();
}

void ValueStack::Destroy() {
    Clear();
    PlayerMemory::Free(items);
    items = nullptr;
    capacity = 0;
}

bool DeferredValues::Push(const ScriptValue& value) {
    auto* node = static_cast<Node*>(PlayerMemory::Allocate(core != nullptr ? core->heap : nullptr, nullptr, sizeof(Node)));
    if (node == nullptr)
        return false;
    node->value.word = ScriptValue::kUndefinedWord;
    if (!node->value.Assign(core, value)) {
        PlayerMemory::Free(node);
        return false;
    }
    node->next = head;
    head = node;
    return true;
}

bool DeferredValues::Pop(ScriptValue* out) {
    Node* node = head;
    if (node == nullptr)
        return false;
    head = node->next;
    out->Assign(core, node->value);
    node->value.Release();
    PlayerMemory::Free(node);
    return true;
}

void DeferredValues::Clear() {
    while (Node* node = head) {
        head = node->next;
        node->value.Release();
        PlayerMemory::Free(node);
    }
}

} // namespace Vesk
