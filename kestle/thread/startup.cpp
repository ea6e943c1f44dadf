#include "kestle/thread/startup.h"

#include "kestle/file/defaultdevices.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/allocatormap.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memdefaultallocator.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/random/randomsource.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"
#include "platform/debug/debug.h"

#include <new>

namespace Kestle {

namespace {

// The framework object: its members are built and destroyed explicitly, in the
// orders of StartUp and ShutDown, never by static constructors.
struct Framework {
    uint32_t startUpMemory;
    alignas(RandomSource) unsigned char randomSource[sizeof(RandomSource)];
    alignas(MemoryHook) unsigned char hook[sizeof(MemoryHook)];
    alignas(CriticalSection) unsigned char lock[sizeof(CriticalSection)];
    alignas(SystemPageSource) unsigned char pageSource[sizeof(SystemPageSource)];
    alignas(AllocatorMap) unsigned char map[sizeof(AllocatorMap)];
    alignas(ThreadContextRegistry) unsigned char registry[sizeof(ThreadContextRegistry)];
    alignas(FileSystem) unsigned char fileSystem[sizeof(FileSystem)];
    alignas(ThreadErrorState) unsigned char errorState[sizeof(ThreadErrorState)];
    alignas(64) unsigned char heap[System::Memory::kFrameworkHeapStorage];
    alignas(DefaultDevices) unsigned char devices[sizeof(DefaultDevices)];
    bool hasDevices;
};

alignas(64) unsigned char g_storage[sizeof(Framework)];
Framework* g_framework = nullptr;
uint32_t g_startCount = 0;
StartUpHook g_startUpHook = nullptr;
IdleHook g_idleHook = nullptr;

template <typename T>
T* As(unsigned char* storage) {
    return std::launder(reinterpret_cast<T*>(storage));
}

void EmptyIdle() {}

void Construct(Framework* f) {
    SetRandomSource(new (f->randomSource) RandomSource());
    new (f->hook) MemoryHook();
    new (f->lock) CriticalSection();
    auto* source = new (f->pageSource) SystemPageSource();
    MemoryGlobals::systemPageSource = source;
    auto* map = new (f->map) AllocatorMap(source);
    MemoryGlobals::allocatorMap = map;
    auto* registry = new (f->registry) ThreadContextRegistry();
    SetThreadContextRegistry(registry);
    registry->Initialize();
    // No heap exists yet: the file system must not allocate while it is built.
    auto* fileSystem = new (f->fileSystem) FileSystem();
    InstallFileSystem(fileSystem);
    auto* errors = new (f->errorState) ThreadErrorState();
    errors->StartUp(registry);
    if (g_startUpHook)
        g_startUpHook(1);
    MemoryGlobals::defaultAllocator =
        map->IsValid() ? System::Memory::ConstructFrameworkHeap(f->heap, sizeof f->heap, source) : nullptr;
    // The devices draw on the framework heap, which outlives them; without it they
    // could only fall back on an engine heap that does not exist yet.
    f->hasDevices = MemoryGlobals::defaultAllocator != nullptr;
    if (f->hasDevices)
        InstallDefaultDevices(new (f->devices) DefaultDevices(fileSystem, nullptr, AsynchConfig(), nullptr,
                                                              MemoryGlobals::defaultAllocator));
    SetAssertHandler(LoggingAssertHandler);
    g_idleHook = EmptyIdle;
    f->startUpMemory = static_cast<uint32_t>(map->TotalSystemBytes());
    GetMemoryInterface()->Marker("KestleStartUp-End");
}

void Teardown(Framework* f) {
    GetMemoryInterface()->Marker("KestleShutdown");
    g_idleHook = nullptr;
    if (f->hasDevices) {
        InstallDefaultDevices(nullptr);
        As<DefaultDevices>(f->devices)->~DefaultDevices();
        f->hasDevices = false;
    }
    System::Memory::DestroyFrameworkHeap(MemoryGlobals::defaultAllocator);
    MemoryGlobals::defaultAllocator = nullptr;
    if (g_startUpHook)
        g_startUpHook(0);
    auto* errors = As<ThreadErrorState>(f->errorState);
    errors->ShutDown();
    errors->~ThreadErrorState();
    InstallFileSystem(nullptr);
    As<FileSystem>(f->fileSystem)->~FileSystem();
    SetThreadContextRegistry(nullptr);
    As<ThreadContextRegistry>(f->registry)->~ThreadContextRegistry();
    As<AllocatorMap>(f->map)->~AllocatorMap();
    MemoryGlobals::allocatorMap = nullptr;
    As<SystemPageSource>(f->pageSource)->~SystemPageSource();
    MemoryGlobals::systemPageSource = nullptr;
    As<CriticalSection>(f->lock)->~CriticalSection();
    As<MemoryHook>(f->hook)->~MemoryHook();
    SetRandomSource(nullptr);
    As<RandomSource>(f->randomSource)->~RandomSource();
    f->startUpMemory = 0;
}

} // namespace

void StartUp() {
    if (g_startCount++ > 0)
        return;
    auto* f = reinterpret_cast<Framework*>(g_storage);
    Construct(f);
    g_framework = f;
}

void ShutDown() {
    // An unmatched shutdown would leave the count below zero and a later start-up
    // would never build the framework again.
    if (g_startCount == 0 || --g_startCount > 0)
        return;
    Framework* f = g_framework;
    g_framework = nullptr;
    Teardown(f);
}

bool IsStarted() { return g_framework != nullptr; }
uint32_t GetStartCount() { return g_startCount; }
uint32_t GetStartUpMemory() { return g_framework ? g_framework->startUpMemory : 0; }
uint32_t GetStartedTag() { return g_framework ? kStartedTag : 0; }
const char* GetVersion() { return "3.10.00"; }
void ExitProcess(int32_t code) { Platform::ExitProcessNow(code); }
void SetStartUpHook(StartUpHook hook) { g_startUpHook = hook; }
IdleHook GetIdleHook() { return g_idleHook; }

} // namespace Kestle
