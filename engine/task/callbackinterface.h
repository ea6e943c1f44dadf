#pragma once
// Root of the engine's callback interfaces: nothing but a virtual destructor,
// so that an owner can destroy any interface it holds.

class CallbackInterface {
public:
    CallbackInterface() = default;
    CallbackInterface(const CallbackInterface&) = default;
    CallbackInterface& operator=(const CallbackInterface&) = default;
    virtual ~CallbackInterface() = default;
};
