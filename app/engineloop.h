#pragma once
// The engine loop: a frame is a graph of named tasks run by the task threads. The loop
// owns every node, wires the static graph once, links each loaded world's update groups
// into it every frame (and unlinks them at the frame's end), and starts the next frame
// from the end of the current one. Two chains run side by side from BeginFrame and join
// in EndFrame: the graphic chain, and the engine chain (commands, universe, game state,
// UI, sound, world pipeline, end-of-frame managers, online services). While the engine
// is stopped, branch tasks send the engine chain straight to EndEngineFrame.
//
// The world pipeline is reached only through the links the EngineLoop step makes, so it
// is armed by that step, never by BeginFrame: a frame that skips the step holds no gate
// that nobody opens.

#include "engine/task/branchingtask.h"
#include "engine/task/callbacktask.h"
#include "engine/task/jointask.h"
#include "engine/task/taskgroup.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/event.h"

#include <atomic>
#include <cstdint>

class Channel;
class World;

namespace System {
class TaskThread;
}

class EngineLoop {
public:
    static constexpr uint32_t kWorldLinkSlots = 11;
    static constexpr int32_t kRoleEngine = 0;
    static constexpr int32_t kRoleGraphic = 1;
    static constexpr int32_t kRoleAny = 255;
    // A suspended graphics device must not spin the frame.
    static constexpr uint32_t kSuspendedSleepMilliseconds = 250;

    // The one engine loop; null before Create.
    static EngineLoop* Get() { return s_instance.load(std::memory_order_acquire); }
    static EngineLoop* Create();
    static void Destroy();

    EngineLoop();
    ~EngineLoop();
    EngineLoop(const EngineLoop&) = delete;
    EngineLoop& operator=(const EngineLoop&) = delete;

    // The first task thread, which owns the window: BeginFrame, BeginGraphicFrame and
    // GraphicFrame run only there. Set before the graph is wired.
    void SetFirstTaskThread(System::TaskThread* thread) { m_firstThread = thread; }
    // The AI engine's global update graph, linked like a world group (none: skipped).
    void SetAIGlobalUpdate(System::TaskGroup* group) { m_aiGlobalUpdate = group; }
    void SetEngineChannel(Channel* channel) { m_engineChannel = channel; }
    // Whether the loading thread has a current request (the loading thread's own answer
    // unless replaced, as tests do).
    using LoadingBusyQuery = bool (*)();
    void SetLoadingBusyQuery(LoadingBusyQuery query) { m_loadingBusy = query; }

    void BuildFrameGraph();
    // Main thread, once: wires the graph when needed and releases the first frame.
    void Start();
    // The main thread waits here after Start until a quit ended the frames.
    void WaitForStop() { m_stopEvent.Wait(); }
    bool WaitForStopTimeout(uint32_t milliseconds) { return m_stopEvent.WaitTimeout(milliseconds); }

    // --- The engine's controls.
    void RequestEngineStop();
    void ResumeEngine();
    bool IsEngineStopped() const { return Load(m_stopped) != 0; }
    bool IsStopRequested() const { return Load(m_stopRequested) != 0; }
    bool IsStoppedByWorld() const { return IsEngineStopped() && !IsStopRequested(); }
    void RequestWorldRestart() { Store(m_worldRestartPending, 1); }
    bool IsWorldRestartPending() const { return Load(m_worldRestartPending) != 0; }
    bool IsRestartingWorlds() const { return Load(m_restartingWorlds) != 0; }
    void Quit();
    bool IsQuitRequested() const { return Load(m_quitRequested) != 0; }
    bool IsRunning() const { return Load(m_running) != 0; }
    void SetRunning(bool running) { Store(m_running, running ? 1 : 0); }
    bool IsGraphWired() const { return Load(m_graphWired) != 0; }
    int32_t GetFrameCount() const { return m_frameCount.load(std::memory_order_relaxed); }
    int32_t GetGraphicFrameCount() const { return m_graphicFrameCount.load(std::memory_order_relaxed); }
    int64_t GetFrameTime() const { return m_frameTime.load(std::memory_order_relaxed); }
    int64_t GetGraphicFrameTime() const { return m_graphicFrameTime.load(std::memory_order_relaxed); }
    int64_t GetPerformanceCounter() const { return m_currentCounter.load(std::memory_order_relaxed); }
    int64_t GetPreviousPerformanceCounter() const { return m_previousCounter.load(std::memory_order_relaxed); }
    Channel* GetEngineChannel() const { return m_engineChannel; }

    // --- The frame's nodes, for the world's task sets, tools and tests.
    System::Task* GetBeginFrameTask() { return &m_beginFrame; }
    System::Task* GetEndEngineFrameTask() { return &m_endEngineFrame; }
    System::Task* GetEndFrameTask() { return &m_endFrame; }
    // Every node the loop owns (group begin and end tasks included), in a fixed order.
    uint32_t GetNodeCount() const { return m_nodeCount; }
    System::Task* GetNode(uint32_t index) const { return index < m_nodeCount ? m_nodes[index] : nullptr; }
    System::Task* GetWorldLinkSlot(uint32_t slot) const { return slot < kWorldLinkSlots ? m_slots[slot] : nullptr; }
    System::DependentList& GetFrameGate() { return m_frameGate; }
    // The graph from BeginFrame (plus the nodes the loop owns that it does not reach)
    // in the DOT language, through the task trace output.
    void DumpDot();

    // --- Task callbacks (each is one node's work).
    void OnBeginFrame();
    void OnBeginGraphicFrame();
    void OnGraphicFrame();
    void OnEndGraphicFrame() {}
    void OnBeginEngineFrame();
    bool OnCheckEngineStop() { return IsEngineStopped(); }
    void OnUniverseComponentStep();
    void OnPreActionStep() { Store(m_sampledStopped, Load(m_stopped)); }
    bool OnSampledStopped() { return Load(m_sampledStopped) != 0; }
    void OnPreActionWorldStep() { Store(m_sampledStopped, 0); }
    void OnStep();
    void OnVeskStep();
    void OnSoundManagerUpdate();
    void OnUpdateTracking();
    void OnUpdateCamera();
    void OnStepPreWorlds();
    void OnStepDispatchEvents();
    void OnAvoidanceManagerUpdate();
    void OnActionManagerUpdate();
    void OnAccomplishmentManagerUpdate();
    void OnEndEngineFrame();
    void OnEndFrame();
    // The EngineLoop step: links the world pipeline and starts it.
    void LinkWorlds();
    // Only the edges of the linking, nothing armed or started (the step's first half).
    void LinkWorldPipeline();
    void UnlinkWorlds();
    void RestartWorlds();

private:
    static uint8_t Load(const std::atomic<uint8_t>& flag) { return flag.load(std::memory_order_relaxed); }
    static void Store(std::atomic<uint8_t>& flag, uint8_t value) { flag.store(value, std::memory_order_relaxed); }

    void AddNode(System::Task* task);
    void BindCallback(System::CallbackTask* task, const System::Delegate& work, const char* name,
                      const char* profilingName, int32_t role, bool firstThread);
    void FrameHousekeeping();
    void RunWorldRestartIfDue();
    void RestartSyncPoint();
    // The world restart's "other" worlds: all loaded but the transition manager's.
    template <typename F>
    void ForEachOtherWorld(F&& function);
    static void ExecuteEngineCommands();

    static std::atomic<EngineLoop*> s_instance;

    std::atomic<uint8_t> m_running{0};
    std::atomic<int32_t> m_graphicFrameCount{0};
    std::atomic<int32_t> m_frameCount{0};
    std::atomic<int64_t> m_currentCounter{0};
    std::atomic<int64_t> m_previousCounter{0};
    std::atomic<int64_t> m_graphicFrameTime{0};
    std::atomic<int64_t> m_frameTime{0};
    std::atomic<uint8_t> m_stopped{0};
    std::atomic<uint8_t> m_stopRequested{0};
    Channel* m_engineChannel = nullptr;
    std::atomic<uint8_t> m_sampledStopped{0};
    std::atomic<uint8_t> m_quitRequested{0};
    Kestle::Event m_stopEvent;
    std::atomic<uint8_t> m_worldRestartPending{0};
    std::atomic<uint8_t> m_restartingWorlds{0};
    std::atomic<uint8_t> m_graphWired{0};
    std::atomic<uint8_t> m_linkWorlds{1};
    // Set by EndEngineFrame once the frame gate was released; EndFrame arms it again.
    std::atomic<uint8_t> m_frameGateReset{0};

    System::CallbackTask m_beginFrame;
    System::CallbackTask m_beginGraphicFrame;
    System::CallbackTask m_graphicFrame;
    System::CallbackTask m_endGraphicFrame;
    System::CallbackTask m_beginEngineFrame;
    System::BranchingTask m_checkEngineStop;
    System::CallbackTask m_universeComponentStep;
    System::CallbackTask m_preActionStep;
    System::BranchingTask m_preStepBranch;
    System::CallbackTask m_preActionWorldStep;
    System::CallbackTask m_step;
    System::ParallelTaskGroup m_menusAndSounds;
    System::CallbackTask m_veskStep;
    System::CallbackTask m_updateTracking;
    System::CallbackTask m_updateCamera;
    System::BranchingTask m_engineStoppedPreStepBranch;
    System::ParallelTaskGroup m_endOfFrameGroup;
    System::JoinTask m_afterAIAndSkel;
    System::JoinTask m_worldChainHead;
    System::CallbackTask m_loopStep;
    System::CallbackTask m_stepPreWorlds;
    System::CallbackTask m_stepDispatchEvents;
    System::CallbackTask m_avoidanceManagerUpdate;
    System::CallbackTask m_soundManagerUpdate;
    System::CallbackTask m_actionManagerUpdate;
    System::CallbackTask m_accomplishmentManagerUpdate;
    System::CallbackTask m_endEngineFrame;
    System::CallbackTask m_endFrame;

    System::Task* m_slots[kWorldLinkSlots] = {};
    System::DependentList m_frameGate;
    // The worlds linked this frame, whose inner links the unlinking clears too.
    SmallArray<World*> m_linkedWorlds;

    static constexpr uint32_t kMaxNodes = 40;
    System::Task* m_nodes[kMaxNodes] = {};
    uint32_t m_nodeCount = 0;

    System::TaskThread* m_firstThread = nullptr;
    System::TaskGroup* m_aiGlobalUpdate = nullptr;
    LoadingBusyQuery m_loadingBusy = nullptr;

    // Only the engine command queue reads this (during synchronous flushes).
    static inline std::atomic<bool> s_flushingSynchronously{false};

public:
    // Set while world loading and unloading flush the command queue synchronously.
    static bool IsFlushingSynchronously() { return s_flushingSynchronously.load(std::memory_order_acquire); }
    static void SetFlushingSynchronously(bool flushing) {
        s_flushingSynchronously.store(flushing, std::memory_order_release);
    }
};

namespace Engine {
using EngineLoop = ::EngineLoop;

// The global forms; each does nothing (or answers 0) before the engine loop exists.
void RequestEngineStop();
void ResumeEngine();
bool IsEngineStopped();
bool IsStoppedByWorld();
void RequestWorldRestart();
bool IsWorldRestartPending();
bool IsRestartingWorlds();
void Quit();
void RestartWorlds();
int32_t GetFrameCount();
int32_t GetGraphicFrameCount();
Channel* GetEngineChannel();
System::Task* GetEndEngineFrameTask();
bool IsEngineInitialised();
void SetEngineInitialised(bool initialised);
} // namespace Engine
