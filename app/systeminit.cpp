#include "app/systeminit.h"

#include "app/dataaccess.h"
#include "engine/archive/dataloader.h"
#include "engine/archive/startupcontent.h"
#include "engine/fastload/loadedobjectmap.h"
#include "app/frametimer.h"
#include "app/systemclasses.h"
#include "app/timebase.h"
#include "app/toollink.h"
#include "app/umachash.h"
#include "engine/fastload/blockallocator.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "engine/persistence/persistencemanager.h"
#include "engine/persistence/propertybuffer.h"
#include "engine/statechart/statechartmanager.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/profiler.h"
#include "kestle/text/formattemp.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/startup.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "kestle/thread/timing.h"
#include "platform/fpu/fpu.h"
#include "platform/file/diskops.h"
#include "platform/process/process.h"
#include "system/loading/loading.h"
#include "system/math/crc32.h"
#include "system/math/lcgrandom.h"
#include "system/math/noise.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace System {

namespace {

uint32_t g_initCount = 0;
uint64_t g_startCounter = 0;
std::atomic<bool> g_engineThreadsEnabled{true};
std::atomic<int32_t> g_changeListCache{0};

// The build record: a fixed marker, then the text, which a build step may stamp
// in place within the room kept here.
constexpr size_t kBuildMarkerBytes = 16;
constexpr size_t kBuildRecordRoom = 512;
struct BuildRecord {
    char marker[kBuildMarkerBytes];
    char text[kBuildRecordRoom];
};
constinit BuildRecord g_buildRecord = {
    {'<', 'k', 'v', '-', 'b', 'u', 'i', 'l', 'd', '-', 'r', 'e', 'c', '>', '\0', '\0'},
    "ChangeList:0;Version:DEV;User:;Branch:;Time:;SDK:N/A;Exec:korvanth_f;MD5:N/A;\n",
};

// x87 control word fields.
constexpr uint16_t kX87ExceptionMasks = 0x003F;
constexpr uint16_t kX87PrecisionMask = 0x0300;
constexpr uint16_t kX87PrecisionDouble = 0x0200;
constexpr uint16_t kX87RoundingMask = 0x0C00;
constexpr uint16_t kX87RoundTowardZero = 0x0C00;
constexpr uint16_t kX87InfinityControl = 0x1000;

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

void StartObjectModel() {
    {
        Profiler::Scope scope("ClassManager");
        ::ClassManager::Create();
        ::ClassManager::Init();
    }
    if (HandleManager* handles = HandleManager::Create())
        handles->Reset();
    if (ObjectManager::Create() && ::ClassManager::Get())
        ObjectManager::RegisterCoreClasses();
}

void StartLoadingThread() { LoadingThread::Start(); }

bool g_ownsDataLoader = false;
bool g_ownsLoadedObjectMap = false;

// The data loader and its loaded-object map, filled from the start-up content file.
void StartDataLoader(const SystemParameters& parameters) {
    g_ownsDataLoader = DataLoader::Get() == nullptr;
    g_ownsLoadedObjectMap = LoadedObjectMap::Get() == nullptr;
    DataLoader* loader = DataLoader::Create();
    LoadedObjectMap::Create();
    char path[4096];
    const char* file = parameters.startupContentPath;
    if (!file) {
        std::snprintf(path, sizeof path, "%s%s", GetExecutableFolder(), StartupContent::kFileName);
        file = path;
    }
    Platform::DiskOps::Attributes attributes{};
    if (!loader || !Platform::DiskOps::GetAttributes(file, &attributes) || attributes.isDirectory)
        return;
    char error[256];
    if (!StartupContent::LoadFile(file, loader, error, sizeof error))
        std::fprintf(stderr, "%s (%s)\n", error, file);
}

void StopDataLoader() {
    if (g_ownsLoadedObjectMap)
        LoadedObjectMap::Destroy();
    if (g_ownsDataLoader)
        DataLoader::Destroy();
    g_ownsDataLoader = g_ownsLoadedObjectMap = false;
}

// The pools open their own profiling scope.
void StartPropertyBuffer() {
    if (PropertyBuffer* buffer = PropertyBuffer::Create())
        buffer->Init();
}

void ReleasePersistentObjects() {
    if (PersistenceManager* persistence = PersistenceManager::Get()) {
        persistence->Lock();
        persistence->Clear();
        persistence->Unlock();
    }
}

} // namespace

int32_t SilentAssertHandler(const char*, const char*, const char*, uint32_t, void*) { return 0; }
int32_t SilentAssertHandler2(const char*, const char*, const char*, uint32_t, void*) { return 0; }

uint16_t MakeStartupX87ControlWord(uint16_t current) {
    uint16_t word = current & uint16_t(~(kX87PrecisionMask | kX87RoundingMask | kX87InfinityControl));
    return uint16_t(word | kX87ExceptionMasks | kX87PrecisionDouble | kX87RoundTowardZero);
}

void Init(const SystemParameters& parameters) {
    if (g_initCount++ > 0)
        return;
    Kestle::StartUp();
    g_startCounter = Kestle::GetPerformanceCounter();
    Memory::Allocators::Create(parameters.defaultHeapMode);
    {
        Profiler::Scope scope("::System::Init");
        ThreadLocal::ResetReservations();
        Thread::InitRoles();
        Thread::InitRoleProcessors();
        RegisterTempBufferRelease();
        SetAssertMode(parameters.generalAssertMode, Kestle::SetAssertHandler, Kestle::EnableAsserts);
        SetAssertMode(parameters.mathAssertMode, Kestle::SetMathAssertHandler, Kestle::EnableMathAsserts);
        Memory::CreateJudyPool();
        // The object allocator: fast-load blocks carved from the load heap.
        BlockAllocator::Create(Memory::GetLoadHeap());
        InitTimeBase();
        Math::CreateGlobalRandom();
        CreateGlobalClock();
        DataAccess::Create();
        StartObjectModel();
        StartLoadingThread();
        StartDataLoader(parameters);
        Engine::Initializer::RegisterCoreInitializers();
        Crc32::BuildTables();
        UMacHash::Init();
        Noise::BuildTables();
        Engine::Init::TcpIpConnectionSystem();
        StatechartManager::Create();
        StartPropertyBuffer();
        Platform::SetX87ControlWord(MakeStartupX87ControlWord(Platform::GetX87ControlWord()));
        CreateFrameTimer();
        {
            Profiler::Scope classes("RegisterClasses");
            Engine::Init::RegisterSystemClasses();
        }
    }
}

void InitWithDefaults() { Init(SystemParameters()); }

void Shutdown() {
    if (g_initCount == 0 || --g_initCount > 0)
        return;
    ReleasePersistentObjects();
    DestroyFrameTimer();
    PropertyBuffer::Destroy();
    StatechartManager::Destroy();
    LoadingControl::Shutdown();
    StopDataLoader();
    if (ObjectManager* objects = ObjectManager::Get())
        objects->Shutdown();
    if (TcpIpConnectionSystem::IsStarted())
        TcpIpConnectionSystem::Shutdown();
    UMacHash::Shutdown();
    Engine::Initializer::ResetAll();
    Engine::Initializer::Shutdown();
    ObjectManager::Destroy();
    HandleManager::Destroy();
    DataAccess::Destroy();
    DestroyGlobalClock();
    Math::DestroyGlobalRandom();
    ::ClassManager::Destroy();
    BlockAllocator::Destroy();
    // The main thread's thread-local clean-ups (its temporary buffers and its
    // initializer stack among them); role threads ran theirs when they ended.
    ThreadLocal::RunCleanups();
    Noise::ReleaseTables();
    Crc32::ReleaseTables();
    Thread::ShutdownRoles();
    ThreadLocal::ResetReservations();
    Memory::ReleaseAllocators();
    Kestle::ShutDown();
}

bool IsInitialised() { return g_initCount > 0; }
uint64_t GetStartCounter() { return g_startCounter; }

const char* GetExecutableFolder() {
    // Computed on first use; later calls read the kept text.
    static char* folder = [] {
        // The system's longest path (PATH_MAX).
        static char path[4096] = {};
        const size_t length = Platform::GetExecutablePath(path, sizeof path);
        // A path that filled the buffer may have been cut.
        if (length == 0 || length + 1 >= sizeof path) {
            path[0] = '\0';
            return path;
        }
        char* slash = std::strrchr(path, '/');
        if (slash)
            slash[1] = '\0';
        else
            path[0] = '\0';
        return path;
    }();
    return folder;
}

const char* GetBuildString() { return g_buildRecord.text; }

int32_t GetBuildStringLength() { return int32_t(std::strlen(g_buildRecord.text)); }

bool GetBuildField(const char* record, const char* key, char* buffer, int32_t size) {
    if (!record || !key || !*key || !buffer || size <= 0)
        return false;
    const char* at = std::strstr(record, key);
    if (!at)
        return false;
    const char* value = at + std::strlen(key);
    const char* end = std::strchr(value, ';');
    if (!end)
        return false;
    const size_t length = size_t(end - value);
    if (length + 1 > size_t(size))
        return false;
    std::memcpy(buffer, value, length);
    buffer[length] = '\0';
    return true;
}

bool GetBuildField(const char* key, char* buffer, int32_t size) {
    return GetBuildField(g_buildRecord.text, key, buffer, size);
}

int32_t ParseBuildChangeList(const char* record) {
    if (!record || !*record)
        return -1;
    char value[32] = {};
    if (!GetBuildField(record, "ChangeList:", value, int32_t(sizeof value)))
        return -1;
    int64_t number = 0;
    for (const char* c = value; *c >= '0' && *c <= '9'; ++c) {
        number = number * 10 + (*c - '0');
        // Larger values do not fit the field.
        if (number > INT32_MAX)
            return -1;
    }
    return number != 0 ? int32_t(number) : -1;
}

int32_t GetBuildChangeList() {
    const int32_t cached = g_changeListCache.load(std::memory_order_relaxed);
    if (cached != 0)
        return cached;
    const int32_t number = ParseBuildChangeList(g_buildRecord.text);
    g_changeListCache.store(number, std::memory_order_relaxed);
    return number;
}

const char* GetDebugName(uint32_t) { return "UNKNOWN"; }
const char* GetObjectDebugName(const void*) { return "UNKNOWN"; }

bool GetEngineThreadsEnabled() { return g_engineThreadsEnabled.load(std::memory_order_relaxed); }
void SetEngineThreadsEnabled(bool enabled) { g_engineThreadsEnabled.store(enabled, std::memory_order_relaxed); }

} // namespace System
