#pragma once
// The player's operand stack of script values (32 slots on the first push, doubled
// when full) and the singly linked queue of deferred values.

#include "vesk/core/scriptvalue.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;

class ValueStack {
public:
    static constexpr uint32_t kFirstCapacity = 32;

    explicit ValueStack(CorePlayer* owner) : core(owner) {}
    ~ValueStack() { Destroy(); }
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;

    // Each push answers 0 (nothing pushed) while scripts are aborted or when the
    // stack cannot grow.
    int32_t PushCopy(const ScriptValue& value);
    int32_t PushMove(ScriptValue& value);
    int32_t PushNumber(double number);
    int32_t PushWord(ScriptValue value); // adopts the value's reference
    // Undefined from an empty stack.
    void Pop(ScriptValue* out);
    void Drop();
    // Kind of the top when it is integer or number, else -1.
    int32_t TopNumericKind() const;
    // kind(top) * 2 + kind(second) when both are numeric, else -1.
    int32_t TopTwoNumericKinds() const;
    ScriptValue& Top() { return items[count - 1]; }
    ScriptValue& At(uint32_t fromTop) { return items[count - 1 - fromTop]; }
    uint32_t Count() const { return count; }
    uint32_t Capacity() const { return capacity; }
    void Clear();
    void Destroy();

    CorePlayer* core;
    ScriptValue* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

private:
    bool Grow();
};

class DeferredValues {
public:
    explicit DeferredValues(CorePlayer* owner) : core(owner) {}
    ~DeferredValues() { Clear(); }
    DeferredValues(const DeferredValues&) = delete;
    DeferredValues& operator=(const DeferredValues&) = delete;
    bool Push(const ScriptValue& value);
    // false when empty.
    bool Pop(ScriptValue* out);
    void Clear();

    struct Node {
        Node* next;
        ScriptValue value;
    };
    CorePlayer* core;
    Node* head = nullptr;
};

} // namespace Vesk
