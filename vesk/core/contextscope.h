#pragma once
// Switches the core's current sandbox context around a script call and restores
// it at End (or when the scope goes).

#include <cstdint>

namespace Vesk {

class CorePlayer;
class SandboxContext;

class ContextScope {
public:
    explicit ContextScope(CorePlayer* owner) : core(owner) {}
    ~ContextScope() { End(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

    void Begin(SandboxContext* context);
    void BeginNone();
    void MarkBusy();
    void End();

    CorePlayer* core;
    SandboxContext* previous = nullptr;
    bool setBusy = false;
    bool active = false;
};

} // namespace Vesk
