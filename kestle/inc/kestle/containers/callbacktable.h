#pragma once
// Per-object tables of notification callbacks. Allocators and file devices raise
// numbered kinds of notification (what a kind means belongs to the raiser); every
// callback registered for the kind runs in registration order.

#include "kestle/containers/fixedarray.h"

#include <cstdint>

namespace Kestle {

// Object form of a callback target.
class CallbackInterface {
public:
    virtual ~CallbackInterface() = default;
    virtual uint32_t Notify(uint32_t kind, uintptr_t argument) = 0;
};

using CallbackFunction = uint32_t (*)(uint32_t kind, uintptr_t argument, uintptr_t userData);

struct Callback {
    union {
        CallbackFunction function;
        CallbackInterface* object;
    } target{nullptr};
    uint32_t isObject = 0; // non-zero when target is an object
    uintptr_t userData = 0; // passed to a plain function

    static Callback Function(CallbackFunction f, uintptr_t userData = 0) {
        Callback c;
        c.target.function = f;
        c.userData = userData;
        return c;
    }
    static Callback Object(CallbackInterface* o) {
        Callback c;
        c.target.object = o;
        c.isObject = 1;
        return c;
    }

    uint32_t Invoke(uint32_t kind, uintptr_t argument) const {
        return isObject ? target.object->Notify(kind, argument)
                        : target.function(kind, argument, userData);
    }
};

template <uint32_t K, uint32_t M>
class CallbackTable {
public:
    using Entries = FixedArray<Callback, M>;

    CallbackTable() {
        for (uint32_t k = 0; k < K; ++k)
            m_kinds.PushBack(Entries());
    }

    // Registration must happen before the owner starts notifying. A kind that
    // already holds M callbacks refuses (false); so does an unknown kind.
    bool Add(uint32_t kind, const Callback& callback) {
        if (kind >= K)
            return false;
        return m_kinds[kind].PushBack(callback);
    }
    bool AddFunction(uint32_t kind, CallbackFunction f, uintptr_t userData = 0) {
        return Add(kind, Callback::Function(f, userData));
    }
    bool AddObject(uint32_t kind, CallbackInterface* o) { return Add(kind, Callback::Object(o)); }

    // Empties every kind.
    void Clear() {
        for (uint32_t k = 0; k < K; ++k)
            m_kinds[k].Clear();
    }

    // Calls every callback of the kind and returns the OR of their results.
    uint32_t Notify(uint32_t kind, uintptr_t argument) const {
        if (kind >= K)
            return 0;
        uint32_t total = 0;
        for (const Callback& c : m_kinds[kind])
            total |= c.Invoke(kind, argument);
        return total;
    }

    uint32_t Count(uint32_t kind) const { return kind < K ? m_kinds[kind].Size() : 0; }
    static constexpr uint32_t Kinds() { return K; }
    static constexpr uint32_t EntriesPerKind() { return M; }

private:
    FixedArray<Entries, K> m_kinds;
};

} // namespace Kestle
