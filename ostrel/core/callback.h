#pragma once
// A deferred call of one member function of an object with one argument.

#include "ostrel/core/rootobject.h"

namespace Ostrel {

class CallbackRoot : public RootObject {
public:
    ~CallbackRoot() override = default;
    bool Call() { return Invoke(); }

protected:
    virtual bool Invoke() = 0;
};

template <typename Target, typename Argument>
class Callback : public CallbackRoot {
public:
    using Method = bool (Target::*)(Argument);
    Callback(Target* target, Method method, Argument argument) : m_target(target), m_method(method), m_argument(argument) {}

protected:
    bool Invoke() override { return (m_target->*m_method)(m_argument); }

private:
    Target* m_target;
    Method m_method;
    Argument m_argument;
};

} // namespace Ostrel
