#include "ostrel/core/memorymanager.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/watermark.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Ostrel {

namespace {

// The hooks are published as a pair under a sequence count, so an allocation never
// pairs one installation's allocation function with another's release function.
struct Hooks {
    std::atomic<uint32_t> sequence{0};
    std::atomic<AllocationHook> allocate{nullptr};
    std::atomic<ReleaseHook> release{nullptr};
    std::mutex writer;
};

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

struct HookPair {
    AllocationHook allocate;
    ReleaseHook release;
};

HookPair ReadHooks() {
    Hooks& hooks = GetHooks();
    for (;;) {
        // Sequentially consistent throughout: on x86 these loads are plain moves.
        const uint32_t before = hooks.sequence.load();
        if ((before & 1) == 0) {
            HookPair pair{hooks.allocate.load(), hooks.release.load()};
            if (hooks.sequence.load() == before)
                return pair;
        }
    }
}

// 0 in use, 1 being released, 2 released.
std::atomic<int32_t> s_defaultState{0};
std::atomic<MemoryManager*> s_default{nullptr};
std::atomic<bool> s_created{false};

constexpr int kManagerLine = 382;
constexpr int kLockLine = 150;
constexpr int kWaterMarkLine = 152;
constexpr int kZeroedLine = 480;
constexpr uint32_t kAveragingPeriod = 60000;

} // namespace

void SetAllocationHooks(AllocationHook allocate, ReleaseHook release) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> hold(hooks.writer);
    hooks.sequence.fetch_add(1);
    hooks.allocate.store(allocate);
    hooks.release.store(release);
    hooks.sequence.fetch_add(1);
}

void GetAllocationHooks(AllocationHook* allocate, ReleaseHook* release) {
    const HookPair pair = ReadHooks();
    if (allocate)
        *allocate = pair.allocate;
    if (release)
        *release = pair.release;
}

MemoryManager::MemoryManager(const char* name) : m_name(name), m_lock(nullptr), m_usage(nullptr), m_byteCount(0) {
    if (void* p = Allocate(nullptr, sizeof(MutexPrimitive), "MemoryManager", kLockLine, kObject))
        m_lock = new (p) MutexPrimitive(0);
    if (void* p = Allocate(nullptr, sizeof(WaterMark), "MemoryManager", kWaterMarkLine, kObject))
        m_usage = new (p) WaterMark(name, true, kAveragingPeriod, "");
}

MemoryManager::~MemoryManager() {
    if (m_lock) {
        m_lock->~MutexPrimitive();
        Free(nullptr, m_lock, kObject);
    }
    if (m_usage) {
        m_usage->~WaterMark();
        Free(nullptr, m_usage, kObject);
    }
}

bool MemoryManager::Lock() {
    if (m_lock == nullptr || IsNoLockFlagSet())
        return false;
    m_lock->EnterRaw();
    return true;
}

void MemoryManager::Unlock(bool locked) {
    if (locked)
        m_lock->LeaveRaw();
}

MemoryManager* MemoryManager::GetDefault() {
    if (MemoryManager* manager = s_default.load(std::memory_order_acquire))
        return manager;
    // Made once: a thread arriving while it is being made, or after it was released,
    // goes on without a manager.
    if (s_created.exchange(true, std::memory_order_acq_rel))
        return s_default.load(std::memory_order_acquire);
    void* p = Allocate(nullptr, sizeof(MemoryManager), "MemoryManager", kManagerLine, kObject);
    if (p == nullptr)
        return nullptr;
    auto* manager = new (p) MemoryManager("Default memory manager");
    s_default.store(manager, std::memory_order_release);
    return manager;
}

void MemoryManager::ReleaseDefault() {
    s_defaultState.store(1, std::memory_order_release);
    s_created.store(true, std::memory_order_release);
    if (MemoryManager* manager = s_default.exchange(nullptr, std::memory_order_acq_rel)) {
        manager->~MemoryManager();
        Free(nullptr, manager, kObject);
    }
    s_defaultState.store(2, std::memory_order_release);
}

void* MemoryManager::Allocate(MemoryManager*, size_t size, const char*, int, uint32_t) {
    // Sizes near the top of the range would wrap into a small block.
    if (size > SIZE_MAX - kHeaderSize - 3)
        return nullptr;
    const size_t total = ((size + 3) & ~static_cast<size_t>(3)) + kHeaderSize;
    const HookPair hooks = ReadHooks();
    void* block = hooks.allocate ? hooks.allocate(total) : std::malloc(total);
    if (block == nullptr)
        return nullptr;
    // The hooks were read as one pair and the header belongs to the new block alone, so
    // no lock is needed here (nor around the release below).
    std::memcpy(block, &hooks.release, sizeof hooks.release);
    return static_cast<char*>(block) + kHeaderSize;
}

int MemoryManager::Free(MemoryManager*, void* pointer, uint32_t) {
    if (pointer == nullptr)
        return 0;
    void* block = GetBlockStart(pointer);
    ReleaseHook release;
    std::memcpy(&release, block, sizeof release);
    if (release)
        release(block);
    else
        std::free(block);
    return 0;
}

void* MemoryManager::AllocateTagged(size_t size, const char* file, int line) {
    return Allocate(GetDefault(), size, file, line, kObject);
}
void* MemoryManager::AllocateArrayTagged(size_t size, const char* file, int line) {
    return Allocate(GetDefault(), size, file, line, kArray);
}
void* MemoryManager::Allocate(size_t size) { return Allocate(GetDefault(), size, "Unknown", 0, kObject); }
void* MemoryManager::AllocateArray(size_t size) { return Allocate(GetDefault(), size, "Unknown", 0, kArray); }
void MemoryManager::Free(void* pointer) { Free(GetDefault(), pointer, kObject); }
void MemoryManager::FreeArray(void* pointer) { Free(GetDefault(), pointer, kArray); }

void* MemoryManager::AllocateZeroed(size_t size) {
    if (size == 0 || size > SIZE_MAX - 2 * kHeaderSize)
        return nullptr;
    auto* block = static_cast<char*>(
        Allocate(GetDefault(), size + kHeaderSize, "MemoryManager", kZeroedLine, kZeroedBuffer));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size + kHeaderSize);
    const uint64_t stored = size;
    std::memcpy(block, &stored, sizeof stored);
    return block + kHeaderSize;
}

void* MemoryManager::AllocateZeroedArray(size_t count, size_t size) {
    size_t total;
    if (count == 0 || size == 0 || __builtin_mul_overflow(count, size, &total))
        return nullptr;
    return AllocateZeroed(total);
}

void MemoryManager::FreeZeroed(void* pointer) {
    if (pointer == nullptr)
        return;
    Free(GetDefault(), static_cast<char*>(pointer) - kHeaderSize, kZeroedBuffer);
}

void* MemoryManager::ReallocateZeroed(void* pointer, size_t size) {
    if (size == 0)
        return nullptr;
    if (pointer == nullptr)
        return AllocateZeroed(size);
    uint64_t stored;
    std::memcpy(&stored, static_cast<char*>(pointer) - kHeaderSize, sizeof stored);
    if (size <= stored)
        return pointer;
    void* grown = AllocateZeroed(size);
    if (grown == nullptr)
        return nullptr; // the old buffer stays the caller's
    std::memcpy(grown, pointer, static_cast<size_t>(stored));
    FreeZeroed(pointer);
    return grown;
}

void* MemoryManager::SystemAllocate(size_t size) {
    const HookPair hooks = ReadHooks();
    return hooks.allocate ? hooks.allocate(size) : std::malloc(size);
}

void MemoryManager::SystemFree(ReleaseHook function, void* block) {
    if (function)
        function(block);
    else
        std::free(block);
}

void MemoryManager::AddAllocation(MemoryManager* manager, uint32_t size) {
    if (manager == nullptr)
        return;
    const bool locked = manager->Lock();
    manager->m_byteCount += size;
    if (manager->m_usage)
        manager->m_usage->Add(size);
    manager->Unlock(locked);
}

void MemoryManager::RemoveAllocation(MemoryManager* manager, uint32_t size) {
    if (manager == nullptr)
        return;
    const bool locked = manager->Lock();
    manager->m_byteCount -= size;
    if (manager->m_usage)
        manager->m_usage->Subtract(size);
    manager->Unlock(locked);
}

} // namespace Ostrel
