#pragma once
// The engine context: the owner of the loaded worlds. It keeps them in the order they
// were added, the current world, the worlds that stay loaded when another world is made
// current with unload-the-others, three callback lists for world changes, and a ring of
// world requests that any thread may post and that the frame start collects and
// executes. Created at the start of the bootstrap; lives until process exit.
//
// A post refused by a full ring is reported (debug output) and answered false; it is
// never counted. A request is taken off the ring before it is executed, and its slot
// stays reserved for the first post that its execution makes (the re-post of a delayed
// request, the next step of a removal countdown, the countdown a removal starts), so
// posts from other threads cannot crowd that one out.

#include "app/enginecallbacklist.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

class World;
class ManagedObject;

namespace System {
class Clock;
}

class EngineContext {
public:
    static constexpr uint32_t kRingCapacity = 128;
    // A removed world is marked unloaded after this many further frames.
    static constexpr int32_t kUnloadFrames = 4;
    // A change of world loads the new one this many frames later.
    static constexpr uint32_t kChangeWorldLoadDelay = 6;
    // "PC" + "_" + at most this many characters of the world's name.
    static constexpr uint32_t kLoadGroupNameChars = 19;
    // The system component slot the engine context registers itself in.
    static constexpr uint32_t kSystemComponentSlot = 12;

    enum Kind : int32_t {
        kAdd = 0,
        kRemove = 1,
        kKeep = 2,
        kRelease = 3,
        kRemoveOthers = 4,
        kMakeCurrent = 5,
        kChangeWorld = 6,
        kLoad = 7,
        kLoadAsync = 8,
        kLoaded = 9,
        kFinishRemoval = 10,
    };

    using LoadedCallback = void (*)(World* world);

    struct Request {
        int32_t kind = kAdd;
        World* world = nullptr;
        ManagedObject* second = nullptr;
        // Engine frame index; 0 = at once.
        uint32_t earliestFrame = 0;
        int32_t repeatCount = 0;
        LoadedCallback callback = nullptr;
        uint8_t flag = 0;
        uint8_t makeCurrentWhenLoaded = 0;
        uint8_t holdClockWhenLoaded = 0;
        // Kinds 6-8: the world's object id (the world itself is not loaded yet).
        uint32_t worldObjectID = 0;
        uint32_t secondObjectID = 0;
        uint32_t loadFlags = 0;
    };

    // The three lists: A after the current world changed, B after a load request added
    // a world (called with it), C before the current world changes.
    struct CallbackLists {
        EngineCallbackList afterCurrentChanged;
        EngineCallbackList afterWorldLoaded;
        EngineCallbackList beforeCurrentChanges;
    };

    // Loads a world's data by object id into the load group and returns the world, or
    // null. Run on the loading thread when there is one, else on the caller.
    using WorldLoader = World* (*)(uint32_t worldObjectID, int32_t loadGroup);
    // The engine frame index that delays are measured in.
    using FrameClock = uint32_t (*)();

    static EngineContext* Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static EngineContext* Get() { return s_instance; }
    static bool Exists() { return s_instance != nullptr; }

    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // --- Posting (any thread). False when the ring was full and the request dropped.
    bool AddWorld(World* world);
    bool RemoveWorld(World* world);
    bool KeepWorld(World* world);
    bool ReleaseWorld(World* world);
    bool SetCurrentWorld(World* world, bool unloadOthers, uint32_t frameDelay);
    // Nothing while a change is pending or when the world is already current.
    bool ChangeWorld(uint32_t worldObjectID, ManagedObject* second, uint32_t frameDelay);
    bool LoadWorld(uint32_t worldObjectID, uint32_t frameDelay, uint32_t secondObjectID, uint32_t flags);
    bool LoadWorldAsync(uint32_t worldObjectID, uint32_t frameDelay, LoadedCallback callback,
                        uint32_t secondObjectID, uint32_t flags);
    bool Post(const Request& request);

    // --- The frame start (the first task thread), once per frame each.
    void CollectRequests();
    void ProcessRequests();
    void SetSuspended(bool suspended) { m_suspended.store(suspended ? 1 : 0, std::memory_order_relaxed); }
    bool IsSuspended() const { return m_suspended.load(std::memory_order_relaxed) != 0; }

    // One byte with two names: set while a world removal is in progress.
    bool IsChangingWorld() const { return m_unloading.load(std::memory_order_relaxed) != 0; }
    bool IsUnloading() const { return IsChangingWorld(); }
    void SetChangingWorld(bool changing) { m_unloading.store(changing ? 1 : 0, std::memory_order_relaxed); }

    // Loaded worlds in the order they were added (not owned).
    World* const* WorldsBegin() const { return m_worlds.begin(); }
    World* const* WorldsEnd() const { return m_worlds.begin() + m_worlds.GetSize(); }
    uint32_t GetWorldCount() const { return m_worlds.GetSize(); }
    bool IsLoaded(const World* world) const;
    bool IsKept(const World* world) const;
    uint32_t GetKeptCount() const { return m_kept.GetSize(); }
    World* GetCurrentWorld() const { return m_currentWorld; }

    CallbackLists& GetCallbackLists() { return m_lists; }

    // Diagnostics: requests waiting in the ring, posted since the last collection,
    // collected for this frame, and refused since creation.
    uint32_t GetRingCount();
    int32_t GetPostedCount() const { return m_posted.load(std::memory_order_relaxed); }
    int32_t GetPendingCount() const { return m_pending.load(std::memory_order_relaxed); }
    uint32_t GetDroppedCount() const { return m_dropped.load(std::memory_order_relaxed); }

    // The loader of kinds 7 and 8 (the data loader's by default, none until wired);
    // the frame clock (the engine loop's frame count by default).
    void SetWorldLoader(WorldLoader loader) { m_loader = loader; }
    void SetFrameClock(FrameClock clock) { m_frameClock = clock; }
    uint32_t GetFrameIndex() const;

    // The load-group name of a world: "PC_" and at most 19 characters of its name.
    static void MakeLoadGroupName(uint32_t worldObjectID, char* out, uint32_t size);

    // The world-event listener's work: the world-transition screen.
    static void OnWorldEvent(uint32_t worldObjectID, World* first, World* second);

    // The loading thread's job: loads the world of a load record and completes it.
    static void RunLoad(void* completion);

    static bool IsWorldChangePending() { return s_worldChangePending.load(std::memory_order_relaxed) != 0; }
    static void ClearWorldChangePending() { s_worldChangePending.store(0, std::memory_order_relaxed); }

private:
    struct LoadCompletion;

    EngineContext();
    ~EngineContext();

    // The re-post of the request being executed.
    bool Repost(const Request& request);
    bool Push(const Request& request);
    bool Pop(Request* out);
    void Execute(const Request& request);
    void ExecuteAdd(World* world);
    void ExecuteRemove(World* world);
    void ExecuteRemoveOthers(World* keep, bool setUnloading);
    void ExecuteMakeCurrent(const Request& request);
    void ExecuteChangeWorld(const Request& request);
    void ExecuteLoad(const Request& request, bool async);
    void ExecuteLoaded(const Request& request);
    void ExecuteFinishRemoval(const Request& request);
    void AfterWorldLoaded(World* world);
    void Sync();
    static void OnWorldLoaded(LoadCompletion* completion, World* world);

    static EngineContext* s_instance;
    static std::atomic<uint8_t> s_worldChangePending;

    Kestle::CriticalSection m_lock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    Request* m_ring = nullptr;
    uint32_t m_ringCount = 0;
    uint32_t m_write = 0;
    uint32_t m_read = 0;
    // 1 while an executed request holds its slot for a re-post.
    uint32_t m_reserved = 0;
    std::atomic<int32_t> m_pending{0};
    std::atomic<int32_t> m_posted{0};
    std::atomic<uint32_t> m_dropped{0};
    SmallArray<World*> m_worlds;
    SmallArray<World*> m_kept;
    World* m_currentWorld = nullptr;
    CallbackLists m_lists;
    std::atomic<uint8_t> m_suspended{0};
    std::atomic<uint8_t> m_unloading{0};
    WorldLoader m_loader = nullptr;
    FrameClock m_frameClock = nullptr;
};

namespace Engine {
namespace Init {
// Creates the engine context (under its profiling scope) at the start of the bootstrap.
::EngineContext* EngineContext();
} // namespace Init

// The posting functions on the one engine context; false without one or when the ring
// refused the request.
bool AddWorld(World* world);
bool RemoveWorld(World* world);
bool KeepWorld(World* world);
bool ReleaseWorld(World* world);
bool SetCurrentWorld(World* world, bool unloadOthers, uint32_t frameDelay);
bool ChangeWorld(uint32_t worldObjectID, ManagedObject* second, uint32_t frameDelay);
bool LoadWorld(uint32_t worldObjectID, uint32_t frameDelay, uint32_t secondObjectID, uint32_t flags);
bool LoadWorldAsync(uint32_t worldObjectID, uint32_t frameDelay, ::EngineContext::LoadedCallback callback,
                    uint32_t secondObjectID, uint32_t flags);

// The engine context's current world, or null (also without a context).
World* GetCurrentWorld();
// The white room's world while a white-room transition runs, else the current world;
// null without an engine context.
World* GetActiveWorld();
// The current world's clock, else the global engine clock.
System::Clock* GetWorldClock();
} // namespace Engine
