#include "app/systeminit.h"

#include "app/systemparameters.h"
#include "engine/statechart/statechartmanager.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/profiler.h"
#include "kestle/text/formattemp.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/frametimerstate.h"
#include "kestle/thread/startup.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "kestle/thread/timing.h"
#include "system/math/crc32.h"
#include "system/math/lcgrandom.h"
#include "system/math/noise.h"

namespace System {

namespace {

uint32_t g_initCount = 0;
uint64_t g_startCounter = 0;

void SetAssertMode(int32_t mode, Kestle::AssertHandler (*install)(Kestle::AssertHandler), void (*enable)(bool)) {
    switch (mode) {
    case kAssertDisabled:
        enable(false);
        install(SilentAssertHandler);
        break;
    case kAssertSilent:
        enable(true);
        install(SilentAssertHandler);
        break;
    case kAssertSilent2:
        enable(true);
        install(SilentAssertHandler2);
        break;
    default:
        // Other values leave the kind as the framework set it.
        break;
    }
}

void CreateGlobalClock() { SetGlobalClock(Memory::NewObject<Clock>(nullptr)); }

void DestroyGlobalClock() {
    Clock* clock = GetGlobalClock();
    SetGlobalClock(nullptr);
    Memory::DeleteObject(clock);
}

} // namespace

int32_t SilentAssertHandler(const char*, const char*, const char*, uint32_t, void*) { return 0; }
int32_t SilentAssertHandler2(const char*, const char*, const char*, uint32_t, void*) { return 0; }

void Init(const SystemParameters& parameters) {
    if (g_initCount++ > 0)
        return;
    Kestle::StartUp();
    g_startCounter = Kestle::GetPerformanceCounter();
    Memory::Allocators::Create(parameters.defaultHeapMode);
    {
        System::Profiler::Scope scope("::System::Init");
        ThreadLocal::ResetReservations();
        Thread::InitRoles();
        Thread::InitRoleProcessors();
        RegisterTempBufferRelease();
        SetAssertMode(parameters.generalAssertMode, Kestle::SetAssertHandler, Kestle::EnableAsserts);
        SetAssertMode(parameters.mathAssertMode, Kestle::SetMathAssertHandler, Kestle::EnableMathAsserts);
        CreateGlobalClock();
        CreateFrameTimerState();
        Memory::CreateJudyPool();
        Crc32::BuildTables();
        Math::CreateGlobalRandom();
        Noise::BuildTables();
        StatechartManager::Create();
    }
}

void Shutdown() {
    if (g_initCount == 0 || --g_initCount > 0)
        return;
    // The main thread's thread-local clean-ups (its temporary buffers among them)
    // run here; role threads ran theirs when their bodies ended.
    ThreadLocal::RunCleanups();
    StatechartManager::Destroy();
    DestroyFrameTimerState();
    DestroyGlobalClock();
    Noise::ReleaseTables();
    Crc32::ReleaseTables();
    Math::DestroyGlobalRandom();
    Thread::ShutdownRoles();
    ThreadLocal::ResetReservations();
    Memory::ReleaseAllocators();
    Kestle::ShutDown();
}

bool IsInitialised() { return g_initCount > 0; }
uint64_t GetStartCounter() { return g_startCounter; }

} // namespace System
