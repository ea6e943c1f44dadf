#pragma once
// Told at the start of every engine command flush and at the end of every execution.

namespace Engine {

class EngineCommandHandler {
public:
    virtual ~EngineCommandHandler() = default;
    virtual void OnExecuted() = 0;
    virtual void OnFlush() = 0;
};

} // namespace Engine
