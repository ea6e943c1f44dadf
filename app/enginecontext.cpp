#include "app/enginecontext.h"

#include "app/engineloop.h"
#include "app/gamebootstrap.h"
#include "engine/archive/dataloader.h"
#include "engine/object/handlemanager.h"
#include "engine/onlineservices/onlineservices.h"
#include "engine/task/enginecommandqueue.h"
#include "engine/world/world.h"
#include "game/world/whiteroommanager.h"
#include "graphic/graphicworld.h"
#include "graphic/worldviewregistry.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/profiler.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/debugoutput.h"
#include "kestle/thread/scopedlock.h"
#include "system/loading/loading.h"
#include "ui/veskmanager.h"

#include <cstdio>
#include <cstring>
#include <new>

EngineContext* EngineContext::s_instance = nullptr;
std::atomic<uint8_t> EngineContext::s_worldChangePending{0};

// What a load hands to the loading thread and gets back on completion.
struct EngineContext::LoadCompletion {
    EngineContext* context;
    uint32_t worldObjectID;
    int32_t loadGroup;
    int32_t loadArgument;
    ManagedObject* second;
    LoadedCallback callback;
    uint8_t repeat;
    uint8_t makeCurrent;
    uint8_t holdClock;
    World* world;
};

namespace {

// Set on the processing thread while it executes a popped request: its first post may
// take the popped request's reserved slot.
thread_local bool t_engineContextExecuting = false;

uint32_t EngineContextLoopFrameClock() { return uint32_t(Engine::GetFrameCount()); }

} // namespace

EngineContext* EngineContext::Create() {
    if (s_instance == nullptr)
        s_instance = new EngineContext;
    return s_instance;
}

void EngineContext::Destroy() {
    delete s_instance;
    s_instance = nullptr;
    s_worldChangePending.store(0, std::memory_order_relaxed);
}

EngineContext::EngineContext() {
    m_ring = new Request[kRingCapacity];
    m_worlds.SetKeepOrder(true);
    m_kept.SetKeepOrder(true);
}

EngineContext::~EngineContext() { delete[] m_ring; }

uint32_t EngineContext::GetFrameIndex() const {
    return m_frameClock ? m_frameClock() : EngineContextLoopFrameClock();
}

// --- Posting ----------------------------------------------------------------------

bool EngineContext::Push(const Request& request) {
    {
        Kestle::ScopedLock lock(&m_lock);
        const bool useReserve = t_engineContextExecuting && m_reserved != 0;
        const uint32_t reserved = useReserve ? 0 : m_reserved;
        if (m_ringCount + reserved < kRingCapacity) {
            m_ring[m_write] = request;
            m_write = (m_write + 1) % kRingCapacity;
            ++m_ringCount;
            if (useReserve)
                m_reserved = 0;
            m_posted.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
    }
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    Kestle::Print(Kestle::kLevelInfo, "EngineContext: request ring full (%u), request of kind %d dropped\n",
                  kRingCapacity, request.kind);
    return false;
}

bool EngineContext::Post(const Request& request) { return Push(request); }

bool EngineContext::Repost(const Request& request) { return Push(request); }

bool EngineContext::AddWorld(World* world) {
    Request r;
    r.kind = kAdd;
    r.world = world;
    return Post(r);
}

bool EngineContext::RemoveWorld(World* world) {
    Request r;
    r.kind = kRemove;
    r.world = world;
    return Post(r);
}

bool EngineContext::KeepWorld(World* world) {
    Request r;
    r.kind = kKeep;
    r.world = world;
    return Post(r);
}

bool EngineContext::ReleaseWorld(World* world) {
    Request r;
    r.kind = kRelease;
    r.world = world;
    return Post(r);
}

bool EngineContext::SetCurrentWorld(World* world, bool unloadOthers, uint32_t frameDelay) {
    Request r;
    r.kind = kMakeCurrent;
    r.world = world;
    r.flag = unloadOthers ? 1 : 0;
    r.earliestFrame = frameDelay ? GetFrameIndex() + frameDelay : 0;
    return Post(r);
}

bool EngineContext::ChangeWorld(uint32_t worldObjectID, ManagedObject* second, uint32_t frameDelay) {
    if (IsWorldChangePending())
        return false;
    if (m_currentWorld != nullptr && m_currentWorld->GetObjectID() == worldObjectID)
        return false;
    Request r;
    r.kind = kChangeWorld;
    r.worldObjectID = worldObjectID;
    r.second = second;
    r.earliestFrame = frameDelay ? GetFrameIndex() + frameDelay : 0;
    const bool posted = Post(r);
    s_worldChangePending.store(1, std::memory_order_relaxed);
    return posted;
}

bool EngineContext::LoadWorld(uint32_t worldObjectID, uint32_t frameDelay, uint32_t secondObjectID, uint32_t flags) {
    Request r;
    r.kind = kLoad;
    r.worldObjectID = worldObjectID;
    r.secondObjectID = secondObjectID;
    r.loadFlags = flags;
    r.earliestFrame = frameDelay ? GetFrameIndex() + frameDelay : 0;
    return Post(r);
}

bool EngineContext::LoadWorldAsync(uint32_t worldObjectID, uint32_t frameDelay, LoadedCallback callback,
                                   uint32_t secondObjectID, uint32_t flags) {
    Request r;
    r.kind = kLoadAsync;
    r.worldObjectID = worldObjectID;
    r.callback = callback;
    r.secondObjectID = secondObjectID;
    r.loadFlags = flags;
    r.earliestFrame = frameDelay ? GetFrameIndex() + frameDelay : 0;
    return Post(r);
}

// --- The frame start ----------------------------------------------------------------

void EngineContext::CollectRequests() {
    if (IsSuspended())
        return;
    m_pending.fetch_add(m_posted.exchange(0, std::memory_order_acq_rel), std::memory_order_acq_rel);
}

bool EngineContext::Pop(Request* out) {
    Kestle::ScopedLock lock(&m_lock);
    if (m_ringCount == 0)
        return false;
    // The slot is free before the request runs; it stays reserved for its re-post.
    *out = m_ring[m_read];
    m_ring[m_read] = Request();
    m_read = (m_read + 1) % kRingCapacity;
    --m_ringCount;
    m_reserved = 1;
    return true;
}

void EngineContext::ProcessRequests() {
    if (IsSuspended())
        return;
    int32_t n = m_pending.exchange(0, std::memory_order_acq_rel);
    Request request;
    while (n-- > 0 && Pop(&request)) {
        t_engineContextExecuting = true;
        Execute(request);
        t_engineContextExecuting = false;
        Kestle::ScopedLock lock(&m_lock);
        m_reserved = 0;
    }
}

uint32_t EngineContext::GetRingCount() {
    Kestle::ScopedLock lock(&m_lock);
    return m_ringCount;
}

bool EngineContext::IsLoaded(const World* world) const {
    for (World* w : m_worlds)
        if (w == world)
            return true;
    return false;
}

bool EngineContext::IsKept(const World* world) const {
    for (World* w : m_kept)
        if (w == world)
            return true;
    return false;
}

// --- Execution ------------------------------------------------------------------------

void EngineContext::Execute(const Request& request) {
    if (request.earliestFrame != 0 && GetFrameIndex() < request.earliestFrame) {
        Repost(request);
        return;
    }
    switch (request.kind) {
    case kAdd:
        ExecuteAdd(request.world);
        break;
    case kRemove:
        ExecuteRemove(request.world);
        break;
    case kKeep:
        if (!IsKept(request.world))
            m_kept.PushBack(request.world);
        break;
    case kRelease:
        m_kept.RemoveValue(request.world);
        break;
    case kRemoveOthers:
        ExecuteRemoveOthers(nullptr, true);
        break;
    case kMakeCurrent:
        ExecuteMakeCurrent(request);
        break;
    case kChangeWorld:
        ExecuteChangeWorld(request);
        break;
    case kLoad:
        ExecuteLoad(request, false);
        break;
    case kLoadAsync:
        ExecuteLoad(request, true);
        break;
    case kLoaded:
        ExecuteLoaded(request);
        break;
    case kFinishRemoval:
        ExecuteFinishRemoval(request);
        break;
    default:
        Kestle::Print(Kestle::kLevelInfo, "EngineContext: request of unknown kind %d ignored\n", request.kind);
        break;
    }
}

void EngineContext::ExecuteAdd(World* world) {
    if (world != nullptr)
        world->OnAddedToEngine();
    m_worlds.PushBack(world);
}

void EngineContext::Sync() {
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    const bool wasFlushing = EngineLoop::IsFlushingSynchronously();
    EngineLoop::SetFlushingSynchronously(true);
    if (queue)
        queue->Flush();
    if (HandleManager* handles = HandleManager::Get())
        handles->FlushAll();
    if (queue)
        queue->Execute();
    EngineLoop::SetFlushingSynchronously(wasFlushing);
}

void EngineContext::ExecuteRemove(World* world) {
    SetChangingWorld(true);
    if (world != nullptr)
        world->Unload();
    Request finish;
    finish.kind = kFinishRemoval;
    finish.world = world;
    finish.repeatCount = kUnloadFrames;
    finish.flag = 1;
    Post(finish);
    m_worlds.RemoveValue(world);
    Sync();
}

void EngineContext::ExecuteRemoveOthers(World* keep, bool setUnloading) {
    // Every listed world is examined once, also after the one before it left the list.
    uint32_t i = 0;
    while (i < m_worlds.GetSize()) {
        World* world = m_worlds[i];
        if (world == nullptr || world == keep || IsKept(world)) {
            ++i;
            continue;
        }
        m_worlds.RemoveAt(i);
        world->Unload();
        Request finish;
        finish.kind = kFinishRemoval;
        finish.world = world;
        finish.repeatCount = kUnloadFrames;
        finish.flag = 1;
        Post(finish);
    }
    if (setUnloading)
        SetChangingWorld(true);
}

void EngineContext::ExecuteMakeCurrent(const Request& request) {
    if (request.world == m_currentWorld)
        return;
    m_lists.beforeCurrentChanges.Call(nullptr);
    World* old = m_currentWorld;
    m_currentWorld = request.world;
    if (request.flag)
        ExecuteRemoveOthers(m_currentWorld, false);
    if (m_currentWorld != nullptr) {
        if (!IsLoaded(m_currentWorld)) {
            m_worlds.PushBack(m_currentWorld);
            m_currentWorld->OnAddedToEngine();
        }
        if (OnlineServices* online = OnlineServices::Get())
            online->TrackWorldChange(m_currentWorld);
    }
    Graphic::WorldViewRegistry::Get()->SwitchWorld(old, m_currentWorld);
    m_lists.afterCurrentChanged.Call(nullptr);
    ClearWorldChangePending();
}

void EngineContext::ExecuteChangeWorld(const Request& request) {
    WhiteRoomManager* whiteRoom = WhiteRoomManager::GetInstance();
    const bool whiteRoomActive = whiteRoom != nullptr && whiteRoom->IsActive();
    if (whiteRoomActive) {
        Request others = request;
        others.kind = kRemoveOthers;
        others.earliestFrame = 0;
        Execute(others);
    }
    Request load = request;
    load.kind = kLoadAsync;
    load.earliestFrame = GetFrameIndex() + kChangeWorldLoadDelay;
    load.makeCurrentWhenLoaded = whiteRoomActive ? 0 : 1;
    load.holdClockWhenLoaded = 1;
    Post(load);
}

void EngineContext::MakeLoadGroupName(uint32_t worldObjectID, char* out, uint32_t size) {
    GameBootstrap* bootstrap = Engine::GetGameBootstrap();
    const char* name = bootstrap ? bootstrap->GetWorldName(worldObjectID) : "Unknown";
    std::snprintf(out, size, "PC_%.*s", int(kLoadGroupNameChars), name);
}

void EngineContext::RunLoad(void* user) {
    auto* completion = static_cast<LoadCompletion*>(user);
    World* world = completion->context->m_loader ? completion->context->m_loader(completion->worldObjectID,
                                                                                  completion->loadGroup)
                                                 : nullptr;
    OnWorldLoaded(completion, world);
}

void EngineContext::OnWorldLoaded(LoadCompletion* completion, World* world) {
    EngineContext* context = completion->context;
    completion->world = world;
    if (world != nullptr) {
        world->SetLoadGroup(completion->loadGroup, completion->loadArgument);
        world->SetStartupPortal(completion->second);
        world->Initialize();
    }
    if (completion->repeat) {
        Request loaded;
        loaded.kind = kLoaded;
        loaded.world = world;
        loaded.callback = completion->callback;
        context->Post(loaded);
    }
    if (completion->makeCurrent)
        context->SetCurrentWorld(world, true, 0);
    if (completion->holdClock && world != nullptr)
        world->GetClock().Lock();
    // The synchronous load reads the world back before the record goes.
    if (completion->repeat)
        delete completion;
}

void EngineContext::AfterWorldLoaded(World* world) {
    if (world != nullptr && !world->HasLiveDataLayer())
        if (Graphic::GraphicWorld* graphic = world->GetGraphicWorld())
            graphic->SetRefreshRequest(false);
    ExecuteAdd(world);
    m_lists.afterWorldLoaded.Call(world);
}

namespace {

// The async load's hand-over: the loading thread posts an engine command that queues
// the load itself.
void EngineContextQueueLoad(void* completion) {
    LoadingThread* thread = LoadingControl::GetThread();
    if (thread == nullptr || !thread->QueueRequest(&EngineContext::RunLoad, completion, 0))
        EngineContext::RunLoad(completion);
}

void EngineContextPostLoadCommand(void* completion) {
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    if (queue == nullptr || !queue->PostCall(System::Delegate::Function(&EngineContextQueueLoad, completion), false))
        EngineContextQueueLoad(completion);
}

} // namespace

void EngineContext::ExecuteLoad(const Request& request, bool async) {
    char groupName[3 + kLoadGroupNameChars + 1];
    MakeLoadGroupName(request.worldObjectID, groupName, sizeof groupName);
    DataLoader* loader = DataLoader::Get();
    const int32_t group = loader ? loader->OpenGroup(groupName, 0, 1, true) : 0;

    auto* completion = new (std::nothrow) LoadCompletion{this, request.worldObjectID, group, 0, request.second,
                                                          async ? request.callback : nullptr, uint8_t(async ? 1 : 0),
                                                          request.makeCurrentWhenLoaded, request.holdClockWhenLoaded,
                                                          nullptr};
    if (completion == nullptr) {
        Kestle::Print(Kestle::kLevelInfo, "EngineContext: no memory to load world 0x%08x\n", request.worldObjectID);
        return;
    }
    LoadingThread* thread = LoadingControl::GetThread();
    if (async) {
        if (thread == nullptr || !thread->HasFreeRequests(1))
            EngineContextPostLoadCommand(completion);
        else
            thread->QueueCallback(&EngineContextPostLoadCommand, completion);
        return;
    }
    if (thread != nullptr)
        thread->LoadAndWait(&RunLoad, completion);
    else
        RunLoad(completion);
    World* world = completion->world;
    delete completion;
    AfterWorldLoaded(world);
}

void EngineContext::ExecuteLoaded(const Request& request) {
    if (request.makeCurrentWhenLoaded)
        SetCurrentWorld(request.world, true, 0);
    AfterWorldLoaded(request.world);
    if (request.callback)
        request.callback(request.world);
}

void EngineContext::ExecuteFinishRemoval(const Request& request) {
    if (request.repeatCount > 0) {
        Request next = request;
        --next.repeatCount;
        Repost(next);
        return;
    }
    if (request.world != nullptr)
        request.world->SetState(World::kUnloaded);
    if (OnlineServices* online = OnlineServices::Get())
        online->TrackWorldUnload(request.world);
    SetChangingWorld(false);
}

void EngineContext::OnWorldEvent(uint32_t worldObjectID, World* first, World* second) {
    if (VeskManager* vesk = VeskManager::Get())
        vesk->ShowWorldTransition(worldObjectID, first, second);
}

namespace Engine {

namespace Init {
::EngineContext* EngineContext() {
    System::Profiler::Scope scope("::Engine::Init::EngineContext");
    return ::EngineContext::Create();
}
} // namespace Init

bool AddWorld(World* world) { return EngineContext::Exists() && EngineContext::Get()->AddWorld(world); }
bool RemoveWorld(World* world) { return EngineContext::Exists() && EngineContext::Get()->RemoveWorld(world); }
bool KeepWorld(World* world) { return EngineContext::Exists() && EngineContext::Get()->KeepWorld(world); }
bool ReleaseWorld(World* world) { return EngineContext::Exists() && EngineContext::Get()->ReleaseWorld(world); }
bool SetCurrentWorld(World* world, bool unloadOthers, uint32_t frameDelay) {
    return EngineContext::Exists() && EngineContext::Get()->SetCurrentWorld(world, unloadOthers, frameDelay);
}
bool ChangeWorld(uint32_t worldObjectID, ManagedObject* second, uint32_t frameDelay) {
    return EngineContext::Exists() && EngineContext::Get()->ChangeWorld(worldObjectID, second, frameDelay);
}
bool LoadWorld(uint32_t worldObjectID, uint32_t frameDelay, uint32_t secondObjectID, uint32_t flags) {
    return EngineContext::Exists() && EngineContext::Get()->LoadWorld(worldObjectID, frameDelay, secondObjectID, flags);
}
bool LoadWorldAsync(uint32_t worldObjectID, uint32_t frameDelay, ::EngineContext::LoadedCallback callback,
                    uint32_t secondObjectID, uint32_t flags) {
    return EngineContext::Exists() &&
           EngineContext::Get()->LoadWorldAsync(worldObjectID, frameDelay, callback, secondObjectID, flags);
}

World* GetCurrentWorld() { return EngineContext::Exists() ? EngineContext::Get()->GetCurrentWorld() : nullptr; }

World* GetActiveWorld() {
    if (!EngineContext::Exists())
        return nullptr;
    if (WhiteRoomManager* whiteRoom = WhiteRoomManager::GetInstance())
        if (whiteRoom->IsActive()) {
            const WhiteRoomManager::Entry* entry = whiteRoom->GetActiveEntry();
            return entry ? entry->world : nullptr;
        }
    return EngineContext::Get()->GetCurrentWorld();
}

System::Clock* GetWorldClock() {
    World* world = GetCurrentWorld();
    return world ? &world->GetClock() : System::GetGlobalClock();
}

} // namespace Engine
