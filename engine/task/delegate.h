#pragma once
// The engine's small callable: a bound target, a function word, a user-data word and
// an invoker called with the delegate and the user data. Tasks, branch conditions and
// periodic updates hold their callbacks in it; copying one copies the binding.

namespace System {

class Delegate {
public:
    // Answers the condition for condition delegates; plain callbacks answer true.
    using Invoker = bool (*)(const Delegate* self, void* user);

    Delegate() = default;

    static Delegate Function(void (*function)(void*), void* user) {
        Delegate d;
        d.m_function = reinterpret_cast<void (*)()>(function);
        d.m_user = user;
        d.m_target = reinterpret_cast<void*>(function); // the function word counts as the binding
        d.m_invoker = [](const Delegate* self, void* u) {
            reinterpret_cast<void (*)(void*)>(self->m_function)(u);
            return true;
        };
        return d;
    }
    static Delegate Condition(bool (*function)(void*), void* user) {
        Delegate d;
        d.m_function = reinterpret_cast<void (*)()>(function);
        d.m_user = user;
        d.m_target = reinterpret_cast<void*>(function);
        d.m_invoker = [](const Delegate* self, void* u) { return reinterpret_cast<bool (*)(void*)>(self->m_function)(u); };
        return d;
    }
    template <typename T, void (T::*Method)()>
    static Delegate Member(T* object) {
        Delegate d;
        d.m_target = object;
        d.m_invoker = [](const Delegate* self, void*) {
            (static_cast<T*>(self->m_target)->*Method)();
            return true;
        };
        return d;
    }
    template <typename T, bool (T::*Method)()>
    static Delegate MemberCondition(T* object) {
        Delegate d;
        d.m_target = object;
        d.m_invoker = [](const Delegate* self, void*) { return (static_cast<T*>(self->m_target)->*Method)(); };
        return d;
    }

    bool IsBound() const { return m_user != nullptr || m_target != nullptr; }
    // An unbound delegate answers false and does nothing.
    bool operator()() const { return IsBound() && m_invoker != nullptr ? m_invoker(this, m_user) : false; }
    void Reset() { *this = Delegate(); }
    void ClearInvoker() { m_invoker = nullptr; }

private:
    void* m_target = nullptr;
    void (*m_function)() = nullptr;
    void* m_user = nullptr;
    Invoker m_invoker = nullptr;
};

} // namespace System
