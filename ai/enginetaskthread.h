#pragma once
// The task threads of the engine's pool: task threads that also carry the physics
// kit's per-thread memory from their start to their end.

#include "engine/task/taskthread.h"

class EngineTaskThread : public System::TaskThread {
public:
    static constexpr uint32_t kPhysicsStackBytes = 65536;
    static constexpr uint32_t kPhysicsBlocks = 16;

    void ThreadInit() override;
    void ThreadExit() override;
};
