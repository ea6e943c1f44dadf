#include "app/engineloop.h"

#include "app/application.h"
#include "app/enginecontext.h"
#include "camera/cameramanager.h"
#include "engine/event/eventmanager.h"
#include "engine/onlineservices/onlineservices.h"
#include "engine/task/taskthread.h"
#include "engine/world/world.h"
#include "engine/world/worldupdatetasks.h"

#include <atomic>

std::atomic<EngineLoop*> EngineLoop::s_instance{nullptr};

namespace {
std::atomic<uint8_t> g_engineInitialised{0};
}

EngineLoop* EngineLoop::Create() {
    if (Get() == nullptr)
        s_instance.store(new EngineLoop, std::memory_order_release);
    return Get();
}

void EngineLoop::Destroy() { delete s_instance.exchange(nullptr); }

// Callback tasks: one gate, priority 1; names and roles come with the wiring.
EngineLoop::EngineLoop()
    : m_beginFrame("Engine::BeginFrame"), m_beginGraphicFrame("Graphic::BeginGraphicFrame"),
      m_graphicFrame("Graphic::GraphicFrame"), m_endGraphicFrame("Graphic::EndGraphicFrame"),
      m_beginEngineFrame("Engine::BeginEngineFrame"), m_checkEngineStop("CheckEngineStop"),
      m_universeComponentStep("Engine::UniverseComponentStep"), m_preActionStep("Engine::PreActionStep"),
      m_preActionWorldStep("Engine::PreActionWorldStep"), m_step("Engine::Step"), m_menusAndSounds("MenusAndSounds"),
      m_veskStep("Vesk::VeskStep"), m_updateTracking("EngineLoop::UpdateTracking"), m_updateCamera("Ai::UpdateCamera"),
      m_engineStoppedPreStepBranch("EngineStoppedPreStepBranch"), m_afterAIAndSkel("AfterAIAndSkel"),
      m_loopStep("Engine::EngineLoop::Step"), m_stepPreWorlds("Engine::StepPreWorlds"),
      m_stepDispatchEvents(EventManager::kDispatchTaskName), m_avoidanceManagerUpdate("Ai::AvoidanceManagerUpdate"),
      m_soundManagerUpdate("Sound::Update"), m_actionManagerUpdate("Anim::ActionManagerUpdate"),
      m_accomplishmentManagerUpdate("Ai::AccomplishmentManagerUpdate"), m_endEngineFrame("Graphic::EndEngineFrame"),
      m_endFrame("Engine::EndFrame") {
    m_stopEvent.Create(false, false);
    m_linkedWorlds.SetKeepOrder(true);
    // Room for the worlds of a usual frame, so linking does not allocate.
    m_linkedWorlds.Reserve(16);
    for (System::Task* task :
         {static_cast<System::Task*>(&m_beginFrame), static_cast<System::Task*>(&m_beginGraphicFrame),
          static_cast<System::Task*>(&m_graphicFrame), static_cast<System::Task*>(&m_endGraphicFrame),
          static_cast<System::Task*>(&m_beginEngineFrame), static_cast<System::Task*>(&m_checkEngineStop),
          static_cast<System::Task*>(&m_universeComponentStep), static_cast<System::Task*>(&m_preActionStep),
          static_cast<System::Task*>(&m_preStepBranch), static_cast<System::Task*>(&m_preActionWorldStep),
          static_cast<System::Task*>(&m_step), m_menusAndSounds.Entry(), static_cast<System::Task*>(m_menusAndSounds.Exit()),
          static_cast<System::Task*>(&m_veskStep), static_cast<System::Task*>(&m_updateTracking),
          static_cast<System::Task*>(&m_updateCamera), static_cast<System::Task*>(&m_engineStoppedPreStepBranch),
          m_endOfFrameGroup.Entry(), static_cast<System::Task*>(m_endOfFrameGroup.Exit()),
          static_cast<System::Task*>(&m_afterAIAndSkel), static_cast<System::Task*>(&m_worldChainHead),
          static_cast<System::Task*>(&m_loopStep), static_cast<System::Task*>(&m_stepPreWorlds),
          static_cast<System::Task*>(&m_stepDispatchEvents), static_cast<System::Task*>(&m_avoidanceManagerUpdate),
          static_cast<System::Task*>(&m_soundManagerUpdate), static_cast<System::Task*>(&m_actionManagerUpdate),
          static_cast<System::Task*>(&m_accomplishmentManagerUpdate), static_cast<System::Task*>(&m_endEngineFrame),
          static_cast<System::Task*>(&m_endFrame)})
        AddNode(task);
}

EngineLoop::~EngineLoop() {
    // Worlds may outlive the loop: nothing of theirs may keep an edge to its nodes.
    if (IsGraphWired())
        UnlinkWorlds();
    // The frame gate drops what it still holds when it goes.
}

void EngineLoop::AddNode(System::Task* task) {
    if (m_nodeCount < kMaxNodes)
        m_nodes[m_nodeCount++] = task;
}

void EngineLoop::BindCallback(System::CallbackTask* task, const System::Delegate& work, const char* name,
                              const char* profilingName, int32_t role, bool firstThread) {
    task->SetProfilingName(profilingName);
    task->SetName(name);
    task->SetCallback(work);
    task->SetThreadRole(role);
    task->SetPinnedThread(firstThread ? m_firstThread : nullptr);
}

void EngineLoop::BuildFrameGraph() {
    using System::Delegate;
    // 1-2: the two chains from BeginFrame.
    m_beginFrame.AddSuccessor(&m_beginGraphicFrame);
    m_beginFrame.AddSuccessor(&m_beginEngineFrame);
    m_beginGraphicFrame.AddSuccessor(&m_graphicFrame)->AddSuccessor(&m_endGraphicFrame)->AddSuccessor(&m_endFrame);
    // 3.
    m_beginEngineFrame.AddSuccessor(&m_checkEngineStop);
    m_checkEngineStop.SetCondition(
        Delegate::Condition([](void* loop) { return static_cast<EngineLoop*>(loop)->IsEngineStopped(); }, this),
                                   &m_endEngineFrame, &m_universeComponentStep);
    // 4-5.
    m_universeComponentStep.AddSuccessor(&m_preActionStep)->AddSuccessor(&m_step);
    m_step.AddSuccessor(&m_preStepBranch);
    m_step.AddSuccessor(m_menusAndSounds.Entry());
    // 6.
    m_preStepBranch.SetCondition(Delegate::MemberCondition<EngineLoop, &EngineLoop::OnSampledStopped>(this),
                                 &m_endEngineFrame, &m_preActionWorldStep);
    // 7.
    m_preActionWorldStep.AddSuccessor(&m_stepPreWorlds);
    m_stepPreWorlds.AddSuccessor(&m_endEngineFrame);
    m_stepPreWorlds.AddSuccessor(&m_loopStep);
    m_loopStep.AddSuccessor(&m_endEngineFrame);
    m_stepDispatchEvents.AddSuccessor(&m_endEngineFrame);
    m_afterAIAndSkel.AddSuccessor(&m_endEngineFrame);
    // 8.
    m_menusAndSounds.Add(&m_veskStep);
    m_menusAndSounds.Add(&m_soundManagerUpdate);
    m_menusAndSounds.Exit()->AddSuccessor(&m_engineStoppedPreStepBranch);
    m_engineStoppedPreStepBranch.SetCondition(
        Delegate::MemberCondition<EngineLoop, &EngineLoop::OnSampledStopped>(this), &m_endEngineFrame, &m_loopStep);
    // 9: the group's begin task has no predecessor; its members are released by the
    // world pipeline.
    m_endOfFrameGroup.Exit()->AddSuccessor(&m_endEngineFrame);
    for (System::CallbackTask* task : {&m_avoidanceManagerUpdate, &m_actionManagerUpdate, &m_accomplishmentManagerUpdate}) {
        m_endOfFrameGroup.Add(task);
        task->AddSuccessor(&m_endEngineFrame);
    }
    // 10-11.
    m_endEngineFrame.AddSuccessor(&m_updateTracking)->AddSuccessor(&m_endFrame);
    m_frameGate.LockedAdd(&m_endFrame);

    // 12: names, roles, bound threads and work.
    BindCallback(&m_beginFrame, Delegate::Member<EngineLoop, &EngineLoop::OnBeginFrame>(this), "BeginFrame",
                 "Engine::BeginFrame", kRoleEngine, true);
    BindCallback(&m_beginGraphicFrame, Delegate::Member<EngineLoop, &EngineLoop::OnBeginGraphicFrame>(this),
                 "BeginGraphicFrame", "Graphic::BeginGraphicFrame", kRoleGraphic, true);
    BindCallback(&m_graphicFrame, Delegate::Member<EngineLoop, &EngineLoop::OnGraphicFrame>(this), "GraphicFrame",
                 "Graphic::GraphicFrame", kRoleGraphic, true);
    BindCallback(&m_endGraphicFrame, Delegate::Member<EngineLoop, &EngineLoop::OnEndGraphicFrame>(this),
                 "EndGraphicFrame", "Graphic::EndGraphicFrame", kRoleAny, false);
    BindCallback(&m_beginEngineFrame, Delegate::Member<EngineLoop, &EngineLoop::OnBeginEngineFrame>(this),
                 "BeginEngineFrame", "Engine::BeginEngineFrame", kRoleEngine, false);
    BindCallback(&m_universeComponentStep, Delegate::Member<EngineLoop, &EngineLoop::OnUniverseComponentStep>(this),
                 "UniverseComponentStep", "Engine::UniverseComponentStep", kRoleEngine, false);
    BindCallback(&m_preActionStep, Delegate::Member<EngineLoop, &EngineLoop::OnPreActionStep>(this), "PreActionStep",
                 "Engine::PreActionStep", kRoleEngine, false);
    BindCallback(&m_preActionWorldStep, Delegate::Member<EngineLoop, &EngineLoop::OnPreActionWorldStep>(this),
                 "PreActionWorldStep", "Engine::PreActionWorldStep", kRoleEngine, false);
    BindCallback(&m_step, Delegate::Member<EngineLoop, &EngineLoop::OnStep>(this), "Step", "Engine::Step",
                 kRoleEngine, false);
    BindCallback(&m_veskStep, Delegate::Member<EngineLoop, &EngineLoop::OnVeskStep>(this), "VeskStep",
                 "Vesk::VeskStep", kRoleEngine, false);
    BindCallback(&m_updateTracking, Delegate::Member<EngineLoop, &EngineLoop::OnUpdateTracking>(this),
                 "UpdateTracking", "EngineLoop::UpdateTracking", kRoleEngine, false);
    BindCallback(&m_updateCamera, Delegate::Member<EngineLoop, &EngineLoop::OnUpdateCamera>(this), "UpdateCamera",
                 "Ai::UpdateCamera", kRoleEngine, false);
    BindCallback(&m_loopStep, Delegate::Member<EngineLoop, &EngineLoop::LinkWorlds>(this), "Step",
                 "Engine::EngineLoop::Step", kRoleEngine, false);
    BindCallback(&m_stepPreWorlds, Delegate::Member<EngineLoop, &EngineLoop::OnStepPreWorlds>(this), "StepPreWorlds",
                 "Engine::StepPreWorlds", kRoleEngine, false);
    BindCallback(&m_stepDispatchEvents, Delegate::Member<EngineLoop, &EngineLoop::OnStepDispatchEvents>(this),
                 "StepDispatchEvents", EventManager::kDispatchTaskName, kRoleEngine, false);
    // The event manager's own binding of its dispatch task.
    EventManager::BindDispatchTask(&m_stepDispatchEvents);
    BindCallback(&m_avoidanceManagerUpdate, Delegate::Member<EngineLoop, &EngineLoop::OnAvoidanceManagerUpdate>(this),
                 "AvoidanceManagerUpdate", "Ai::AvoidanceManagerUpdate", kRoleEngine, false);
    BindCallback(&m_soundManagerUpdate, Delegate::Member<EngineLoop, &EngineLoop::OnSoundManagerUpdate>(this),
                 "SoundManagerUpdate", "Sound::Update", kRoleEngine, false);
    BindCallback(&m_actionManagerUpdate, Delegate::Member<EngineLoop, &EngineLoop::OnActionManagerUpdate>(this),
                 "ActionManagerUpdate", "Anim::ActionManagerUpdate", kRoleEngine, false);
    BindCallback(&m_accomplishmentManagerUpdate,
                 Delegate::Member<EngineLoop, &EngineLoop::OnAccomplishmentManagerUpdate>(this),
                 "AccomplishmentManagerUpdate", "Ai::AccomplishmentManagerUpdate", kRoleEngine, false);
    BindCallback(&m_endEngineFrame, Delegate::Member<EngineLoop, &EngineLoop::OnEndEngineFrame>(this),
                 "EndEngineFrame", "Graphic::EndEngineFrame", kRoleEngine, false);
    BindCallback(&m_endFrame, Delegate::Member<EngineLoop, &EngineLoop::OnEndFrame>(this), "EndFrame",
                 "Engine::EndFrame", kRoleAny, false);
    Store(m_graphWired, 1);
}

void EngineLoop::Start() {
    if (Application* application = Application::Get())
        application->OnLoopStart();
    Store(m_running, 1);
    Store(m_quitRequested, 0);
    m_stopEvent.Reset();
    if (CameraManager* camera = CameraManager::Get())
        camera->UpdateCamera();
    if (!IsGraphWired())
        BuildFrameGraph();
    if (!m_frameGate.IsArmed())
        m_frameGate.LockedArm();
    m_beginFrame.ReleaseGate();
}

void EngineLoop::RequestEngineStop() {
    if (Load(m_stopped) == 0) {
        Store(m_stopped, 1);
        Store(m_stopRequested, 1);
    }
}

void EngineLoop::ResumeEngine() {
    if (Load(m_stopped) == 1)
        Store(m_stopped, 0);
    if (EngineContext* context = EngineContext::Get())
        for (World* const* w = context->WorldsBegin(); w != context->WorldsEnd(); ++w)
            if (*w != nullptr && Load(m_stopRequested) == 0)
                (*w)->ResumeComponents();
    if (CameraManager* camera = CameraManager::Get())
        camera->UpdateCamera();
    Store(m_stopRequested, 0);
}

void EngineLoop::Quit() {
    if (OnlineServices* online = OnlineServices::Get())
        online->TrackGameStop();
    Store(m_quitRequested, 1);
    Engine::RequestQuit();
}

// --- Per-frame linking ------------------------------------------------------------------

void EngineLoop::LinkWorlds() {
    if (Load(m_linkWorlds) == 0)
        return;
    LinkWorldPipeline();
    // The step's own list is armed (it holds a gate on EndEngineFrame), so the new edge
    // got its gate at once; arming the chain from here keeps EndEngineFrame waiting for
    // it, and a frame that skips this step never arms it.
    m_loopStep.Prepare(true, &m_loopStep);
    m_loopStep.ReleaseSuccessors();
}

void EngineLoop::LinkWorldPipeline() {
    EngineContext* context = EngineContext::Get();
    World* const* begin = context ? context->WorldsBegin() : nullptr;
    World* const* end = context ? context->WorldsEnd() : nullptr;
    m_linkedWorlds.ResetSize();
    for (World* const* w = begin; w != end; ++w)
        if (*w != nullptr && (*w)->GetUpdateTasks() != nullptr)
            m_linkedWorlds.PushBack(*w);
    World* const* first = m_linkedWorlds.begin();
    World* const* last = first + m_linkedWorlds.GetSize();

    System::Task* p = &m_worldChainHead;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdateWorldComponent(p);
    m_slots[0] = p;
    p = p->AddSuccessor(&m_stepDispatchEvents);
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdatePreAI(p);
    m_slots[1] = p;
    p = p->AddSuccessor(&m_updateCamera);
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdateCullFlags(p);
    m_slots[2] = p;
    if (m_aiGlobalUpdate != nullptr)
        p = m_aiGlobalUpdate->ChainAfter(p);
    m_slots[3] = p;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdateAI(p);
    m_slots[4] = p;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainAfterUpdate(p);
    m_slots[5] = p;
    for (World* const* w = first; w != last; ++w)
        if ((*w)->GetPauseCount() < 1)
            p = (*w)->ChainUpdateAction(p);
    for (World* const* w = first; w != last; ++w)
        if ((*w)->GetPauseCount() > 0)
            p = (*w)->ChainPausedFXUpdate(p);
    m_slots[6] = p;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdateSkeleton(p);
    m_slots[7] = p;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainAfterPhysic(p);
    m_slots[8] = p;
    for (World* const* w = first; w != last; ++w)
        p = (*w)->ChainUpdateAfterSkeleton(p);
    m_slots[9] = p;
    p->AddSuccessor(&m_afterAIAndSkel);

    // The current world's last skeleton pass releases two of the end-of-frame managers;
    // a current world that is not linked this frame would never release them.
    World* current = context ? context->GetCurrentWorld() : nullptr;
    if (current != nullptr && m_linkedWorlds.Contains(current)) {
        m_slots[10] = current->GetSkeletonPostUpdate4Task();
        m_slots[10]->AddSuccessor(&m_avoidanceManagerUpdate);
        m_slots[10]->AddSuccessor(&m_actionManagerUpdate);
        m_afterAIAndSkel.AddSuccessor(&m_accomplishmentManagerUpdate);
    } else {
        m_afterAIAndSkel.AddSuccessor(&m_avoidanceManagerUpdate);
        m_afterAIAndSkel.AddSuccessor(&m_actionManagerUpdate);
        m_afterAIAndSkel.AddSuccessor(&m_accomplishmentManagerUpdate);
    }

    m_loopStep.AddSuccessor(&m_worldChainHead);
}

void EngineLoop::UnlinkWorlds() {
    auto clear = [](System::Task* task) {
        if (task != nullptr)
            task->ClearSuccessors();
    };
    clear(&m_stepPreWorlds);
    clear(m_slots[0]);
    clear(m_slots[6]);
    clear(&m_loopStep);
    clear(&m_worldChainHead);
    clear(&m_stepDispatchEvents);
    clear(&m_afterAIAndSkel);
    clear(m_slots[8]);
    clear(m_slots[4]);
    clear(m_slots[7]);
    clear(m_slots[9]);
    if (m_slots[10] != nullptr)
        for (System::Task* task : {static_cast<System::Task*>(&m_avoidanceManagerUpdate),
                                   static_cast<System::Task*>(&m_actionManagerUpdate),
                                   static_cast<System::Task*>(&m_accomplishmentManagerUpdate)})
            m_slots[10]->RemoveSuccessor(task);
    clear(m_slots[5]);
    clear(m_slots[1]);
    clear(&m_updateCamera);
    clear(m_slots[2]);
    clear(m_slots[3]);
    // The links between worlds too, so a world unloaded between frames keeps no edge.
    for (World* world : m_linkedWorlds) {
        WorldUpdateTasks* tasks = world->GetUpdateTasks();
        for (int32_t g = 0; g < WorldUpdateTasks::kGroupCount; ++g)
            tasks->GetGroup(WorldUpdateTasks::Group(g))->Exit()->ClearSuccessors();
        tasks->GetPausedFXUpdateTask()->ClearSuccessors();
    }
    m_linkedWorlds.ResetSize();
    for (System::Task*& slot : m_slots)
        slot = nullptr;

    m_stepPreWorlds.AddSuccessor(&m_endEngineFrame);
    m_stepPreWorlds.AddSuccessor(&m_loopStep);
    m_loopStep.AddSuccessor(&m_endEngineFrame);
    m_stepDispatchEvents.AddSuccessor(&m_endEngineFrame);
    m_afterAIAndSkel.AddSuccessor(&m_endEngineFrame);
    m_beginGraphicFrame.ClearSuccessors();
    m_beginGraphicFrame.AddSuccessor(&m_graphicFrame);
    Store(m_linkWorlds, 1);
}

void EngineLoop::DumpDot() {
    System::TaskTrace("digraph frame {\n");
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        System::Task* task = m_nodes[i];
        const char* profiling = task->GetProfilingName();
        System::TaskTrace("  n%u [label=\"%s\\n%s\"];\n", i, task->GetName() ? task->GetName() : "(null)",
                          profiling ? profiling : "");
    }
    auto indexOf = [this](System::Task* task) -> int32_t {
        for (uint32_t i = 0; i < m_nodeCount; ++i)
            if (m_nodes[i] == task)
                return int32_t(i);
        return -1;
    };
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        System::Task* task = m_nodes[i];
        System::DependentList* lists[2] = {&task->GetDependents(), task->GetFalseList()};
        for (int l = 0; l < 2; ++l) {
            if (lists[l] == nullptr)
                continue;
            const char* label = task->GetFalseList() == nullptr ? "" : (l == 0 ? " [label=\"true\"]" : " [label=\"false\"]");
            for (System::Task* successor : lists[l]->GetTasks()) {
                const int32_t j = indexOf(successor);
                if (j >= 0)
                    System::TaskTrace("  n%u -> n%d%s;\n", i, j, label);
                else
                    System::TaskTrace("  n%u -> \"%s\"%s;\n", i, successor->GetName() ? successor->GetName() : "(null)",
                                      label);
            }
        }
    }
    System::TaskTrace("  gate -> n%d [style=dashed];\n", indexOf(&m_endFrame));
    System::TaskTrace("}\n");
}

// --- Global forms -------------------------------------------------------------------------

namespace Engine {

void RequestEngineStop() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->RequestEngineStop();
}
void ResumeEngine() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->ResumeEngine();
}
bool IsEngineStopped() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr && loop->IsEngineStopped();
}
bool IsStoppedByWorld() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr && loop->IsStoppedByWorld();
}
void RequestWorldRestart() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->RequestWorldRestart();
}
bool IsWorldRestartPending() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr && loop->IsWorldRestartPending();
}
bool IsRestartingWorlds() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr && loop->IsRestartingWorlds();
}
void Quit() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->Quit();
}
void RestartWorlds() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->RestartWorlds();
}
int32_t GetFrameCount() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr ? loop->GetFrameCount() : 0;
}
int32_t GetGraphicFrameCount() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr ? loop->GetGraphicFrameCount() : 0;
}
Channel* GetEngineChannel() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr ? loop->GetEngineChannel() : nullptr;
}
System::Task* GetEndEngineFrameTask() {
    EngineLoop* loop = EngineLoop::Get();
    return loop != nullptr ? loop->GetEndEngineFrameTask() : nullptr;
}
bool IsEngineInitialised() { return g_engineInitialised.load(std::memory_order_relaxed) != 0; }
void SetEngineInitialised(bool initialised) { g_engineInitialised.store(initialised ? 1 : 0, std::memory_order_relaxed); }

} // namespace Engine
