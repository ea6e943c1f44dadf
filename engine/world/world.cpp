#include "engine/world/world.h"

#include "ai/aicomponent.h"
#include "ai/aiworldupdate.h"
#include "anim/skeletoncomponent.h"
#include "engine/component/component.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/physic/physicworld.h"
#include "engine/task/delegate.h"
#include "engine/task/enginecommandqueue.h"
#include "engine/world/entity.h"
#include "engine/world/worldupdatetasks.h"
#include "graphic/fxmanager.h"
#include "graphic/graphicworld.h"
#include "graphic/viewsurface.h"
#include "graphic/worldambiance.h"
#include "system/math/crc32.h"

#include <cmath>

namespace {

// The update lists the interaction sets stand beside.
constexpr int32_t kAIInteractionSetList = 3;
constexpr int32_t kSkeletonInteractionSetList = 6;
// The AI lists whose components get the world's post-update.
constexpr int32_t kPostUpdateAIListA = 2;
constexpr int32_t kPostUpdateAIListB = 3;
// The culling block's screen factor: tan(fov / 2) times this.
constexpr float kScreenFactorScale = 2.414213f;
// Time scale limits and the band around 1 that counts as unscaled.
constexpr float kMinTimeScale = 0.1f;
constexpr float kMaxTimeScale = 2.0f;
constexpr float kUnscaledBand = 0.0005f;
constexpr float kStartTickMilliseconds = 33.0f;
// The shadow offset: the light direction times this.
constexpr float kShadowOffsetScale = -32.0f;

} // namespace

constinit ClassDescriptor World::s_classDescriptor =
    Engine::DescribeClass<World>("World", ManagedObject::kClassID);

void World::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

World::World() : m_spawning(this) {
    if (System::Clock* global = System::GetGlobalClock())
        global->AddChild(&m_clock);
    m_entityManager.SetOwner(this);
    m_aiInteractionSet.Configure(kAIInteractionSetList, AIComponent::GetStaticClassDescriptor());
    m_skeletonInteractionSet.Configure(kSkeletonInteractionSetList, SkeletonComponent::GetStaticClassDescriptor());
    for (zefVector4& plane : m_frustumPlanes)
        plane = zefVector4::Zero();
    m_culling.frustum = m_frustumPlanes;
    m_aiUpdate = new Ai::AIWorldUpdate;
    m_aiUpdate->AttachWorld(this);
    m_fxManager = new FXManager(this);
    m_updateTasks = new WorldUpdateTasks(this);
}

World::~World() {
    delete m_updateTasks;
    m_updateTasks = nullptr;
    delete m_fxManager;
    m_fxManager = nullptr;
    m_aiUpdate->LeaveWorld();
    delete m_aiUpdate;
    m_aiUpdate = nullptr;
    if (System::Clock* global = System::GetGlobalClock())
        global->RemoveChild(&m_clock);
    SetGraphicWorld(nullptr);
}

bool World::AddComponent(Component* component) {
    if (!component || m_components.Contains(component))
        return false;
    const uint32_t size = m_components.GetSize();
    return m_components.PushBack(component) != size;
}

bool World::RemoveComponent(Component* component) {
    for (std::atomic<Component*>& cached : m_cachedManagers)
        cached.store(nullptr, std::memory_order_release);
    return m_components.RemoveValue(component);
}

Component* World::FindManagerByClass(const ClassDescriptor* descriptor) const {
    if (descriptor == nullptr)
        return nullptr;
    for (Component* component : m_components)
        if (component != nullptr && component->IsKindOf(descriptor))
            return component;
    return nullptr;
}

namespace {

// The manager classes the world caches, looked up by name once per run.
constexpr const char* kCachedManagerNames[3] = {"FightManagerv2", "ConflictLoopManager", "OspravisManager"};
std::atomic<const ClassDescriptor*> g_cachedManagerClasses[3] = {};

Component* LookUpCachedManager(const World* world, std::atomic<Component*>* cache, int index) {
    if (Component* cached = cache->load(std::memory_order_acquire))
        return cached;
    const ClassDescriptor* descriptor = g_cachedManagerClasses[index].load(std::memory_order_acquire);
    if (descriptor == nullptr) {
        descriptor = ClassManager::FindClass(Crc32::HashStringConst(kCachedManagerNames[index]));
        g_cachedManagerClasses[index].store(descriptor, std::memory_order_release);
    }
    Component* found = world->FindManagerByClass(descriptor);
    cache->store(found, std::memory_order_release);
    return found;
}

} // namespace

Component* World::GetFightManager() { return LookUpCachedManager(this, &m_cachedManagers[0], 0); }
Component* World::GetConflictLoopManager() { return LookUpCachedManager(this, &m_cachedManagers[1], 1); }
Component* World::GetOspravisManager() { return LookUpCachedManager(this, &m_cachedManagers[2], 2); }

Component* World::GetComponent(const ClassDescriptor* descriptor) const {
    for (Component* component : m_components)
        if (component->IsKindOf(descriptor))
            return component;
    return nullptr;
}

void World::SetGraphicWorld(Graphic::GraphicWorld* graphicWorld) {
    if (graphicWorld)
        graphicWorld->AddReference();
    if (m_graphicWorld)
        m_graphicWorld->Release();
    m_graphicWorld = graphicWorld;
}

void World::Start() {
    m_state = kStarted;
    // The first tick so the world's time is not zero when its entities arrive.
    m_clock.Advance(kStartTickMilliseconds);
    m_aiUpdate->Start();
}

void World::Stop() {
    m_state = kStopped;
    m_entityManager.Stop();
    m_aiUpdate->Stop();
    m_fxManager->Stop();
}

void World::PreUpdate() { m_entityManager.Step(); }

void World::Update() { m_entityManager.Step(); }

void World::PostUpdate() {
    m_entityManager.Step();
    // The AI components of lists 2 and 3 that are enabled get their post-update.
    for (int32_t list : {kPostUpdateAIListA, kPostUpdateAIListB})
        m_entityManager.ForEachInUpdateList(list, [](Component* component) {
            if (component->IsEnabled() && component->IsKindOf(AIComponent::GetStaticClassDescriptor()))
                static_cast<AIComponent*>(component)->PostUpdateAI();
        });
    m_aiUpdate->PostUpdate();
    m_fxManager->Step();
}

void World::UpdateRegions() { m_entityManager.Step(); }

void World::LateUpdate() {
    m_entityManager.Step();
    m_aiUpdate->LateUpdate();
    // The physics switch is cleared every frame.
    if (m_physicWorld)
        m_physicWorld->SetSwitch(0);
}

bool World::AddEntity(Entity* entity) {
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    return queue != nullptr && queue->PostAddEntity(this, entity, Engine::EngineCommandQueue::kNoSubArea);
}

bool World::RemoveEntity(Entity* entity) {
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    return queue != nullptr && queue->PostRemoveEntity(this, entity);
}

// --- Update pipeline ---------------------------------------------------------------

void World::EnterThreadContext() { Engine::ThreadContext::SetWorld(this); }
void World::LeaveThreadContext() { Engine::ThreadContext::SetWorld(nullptr); }
bool World::IsNotPaused() { return m_clock.GetHoldLevel() <= 0; }

System::Task* World::ChainUpdateWorldComponent(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateWorldComponent, task);
}
System::Task* World::ChainUpdatePreAI(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdatePreAI, task);
}
System::Task* World::ChainUpdateCullFlags(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateCullFlags, task);
}
System::Task* World::ChainUpdateAI(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateAI, task);
}
System::Task* World::ChainAfterUpdate(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kAfterUpdate, task);
}
System::Task* World::ChainUpdateAction(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateAction, task);
}
System::Task* World::ChainUpdateSkeleton(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateSkeleton, task);
}
System::Task* World::ChainAfterPhysic(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kAfterPhysic, task);
}
System::Task* World::ChainUpdateAfterSkeleton(System::Task* task) {
    return m_updateTasks->ChainGroup(WorldUpdateTasks::kUpdateAfterSkeleton, task);
}
System::Task* World::ChainPausedFXUpdate(System::Task* task) { return m_updateTasks->ChainPausedFXUpdate(task); }
System::Task* World::GetSkeletonPostUpdate4Task() { return m_updateTasks->GetSkeletonPostUpdate4Task(); }

// --- World steps -------------------------------------------------------------------

void World::UpdateWorldComponents() {
    for (uint32_t i = 0; i < m_updateSet.GetSize(); ++i)
        if (System::Delegate* delegate = m_updateSet[i])
            (*delegate)();
}

bool World::AddToSet(System::Delegate* delegate) {
    if (m_updateSet.Contains(delegate))
        return false;
    const uint32_t size = m_updateSet.GetSize();
    return m_updateSet.PushBack(delegate) != size;
}

bool World::RemoveFromSet(System::Delegate* delegate) { return m_updateSet.RemoveValue(delegate); }

void World::PrepareCullingFlags() {
    const Graphic::View* match = nullptr;
    for (Graphic::ViewSurface* surface : Graphic::GetViewSurfaces()) {
        if (surface == nullptr || surface->IsSkipped())
            continue;
        for (Graphic::View* view : surface->GetViews())
            if (view != nullptr && view->world == this) {
                match = view;
                break;
            }
        if (match)
            break;
    }
    WorldUpdateTasks::EntityListTask* task = m_updateTasks->GetCullingTask();
    if (match == nullptr) {
        task->Borrow(nullptr, 0);
        return;
    }
    for (int32_t i = 0; i < 6; ++i)
        m_frustumPlanes[i] = match->frustumPlanes[i];
    const zefVector4 previous = m_culling.cameraPosition;
    m_culling.cameraPosition = zefVector4::Set(match->cameraPosition.x, match->cameraPosition.y,
                                               match->cameraPosition.z, 0.0f);
    m_culling.fieldOfView = match->fieldOfView;
    m_culling.frustum = m_frustumPlanes;
    const float dx = m_culling.cameraPosition.x - previous.x;
    const float dy = m_culling.cameraPosition.y - previous.y;
    const float dz = m_culling.cameraPosition.z - previous.z;
    m_culling.squaredCameraMotion = dx * dx + dy * dy + dz * dz;
    m_culling.surfaceValues[0] = match->cullingValues[0];
    m_culling.surfaceValues[1] = match->cullingValues[1];
    m_culling.screenFactor = std::tan(m_culling.fieldOfView * 0.5f) * kScreenFactorScale;
    m_culling.squaredNearLimit = m_cullingDistances[0] * m_cullingDistances[0];
    m_culling.squaredFarLimit = m_cullingDistances[1] * m_cullingDistances[1];
    m_culling.sizeCulling = m_sizeCulling;
    m_culling.layerMask = m_layerMask;
    m_culling.shadowOffset = zefVector4::Zero();
    if (m_ambiance != nullptr) {
        const zefVector4 d = m_ambiance->GetShadowLightDirection();
        m_culling.shadowOffset = zefVector4::Set(d.x * kShadowOffsetScale, d.y * kShadowOffsetScale,
                                                 d.z * kShadowOffsetScale, 0.0f);
    }
    task->Borrow(reinterpret_cast<void**>(m_entities.begin()), int32_t(m_entities.GetSize()));
}

void World::SetTimeScale(float scale) {
    if (!(scale > kMinTimeScale))
        scale = kMinTimeScale;
    if (!(scale < kMaxTimeScale))
        scale = kMaxTimeScale;
    if (std::fabs(scale - 1.0f) <= kUnscaledBand) {
        m_clock.SetScalingEnabled(false);
        m_clock.SetScaleA(1.0f);
    } else {
        m_clock.SetScalingEnabled(true);
        m_clock.SetScaleA(scale);
    }
}

bool World::AddToEntityArray(Entity* entity) {
    if (entity == nullptr || m_entities.Contains(entity))
        return false;
    const uint32_t size = m_entities.GetSize();
    return m_entities.PushBack(entity) != size;
}

bool World::RemoveFromEntityArray(Entity* entity) { return m_entities.RemoveValue(entity); }
