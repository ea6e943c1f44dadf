#include "ai/enginetaskthread.h"

#include "engine/physic/physicthread.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"

void EngineTaskThread::ThreadInit() {
    Kestle::MemoryHook* hook = Kestle::GetMemoryHook();
    if (hook)
        hook->Active()->PushScope(System::Memory::GetProfilingMode() == System::Memory::kProfileScopes
                                      ? "::Engine::Init::EngineTaskThread::ThreadInit"
                                      : nullptr);
    System::TaskThread::ThreadInit();
    Physic::Init::Thread(kPhysicsStackBytes, kPhysicsBlocks);
    if (hook)
        hook->Active()->PopScope();
}

void EngineTaskThread::ThreadExit() {
    Physic::ReleaseThread();
    System::TaskThread::ThreadExit();
}
