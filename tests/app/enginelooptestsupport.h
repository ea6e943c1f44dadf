#pragma once
// Shared by the engine loop's tests: a trace of (frame, task) records in execution
// order, worlds whose update groups record themselves, and the labels of the loop's
// own nodes in their fixed order.

#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "engine/world/worldupdatetasks.h"
#include "graphic/graphicworld.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace LoopTest {

// The loop's nodes in GetNode order.
inline const char* const kNodeLabels[] = {
    "BeginFrame",     "BeginGraphicFrame", "GraphicFrame",       "EndGraphicFrame",
    "BeginEngineFrame", "CheckEngineStop", "UniverseComponentStep", "PreActionStep",
    "PreStepBranch",  "PreActionWorldStep", "Step",              "MenusAndSounds",
    "MenusAndSoundsEnd", "VeskStep",       "UpdateTracking",     "UpdateCamera",
    "EngineStoppedPreStepBranch", "EndOfFrameGroup", "EndOfFrameGroupEnd", "AfterAIAndSkel",
    "WorldChainHead", "EngineLoopStep",    "StepPreWorlds",      "StepDispatchEvents",
    "AvoidanceManagerUpdate", "SoundManagerUpdate", "ActionManagerUpdate", "AccomplishmentManagerUpdate",
    "EndEngineFrame", "EndFrame"};
constexpr uint32_t kNodeLabelCount = sizeof kNodeLabels / sizeof kNodeLabels[0];

inline const char* const kGroupLabels[] = {"UpdateWorldComponent", "UpdatePreAI", "UpdateCullFlags",
                                           "UpdateAI",             "AfterUpdate", "UpdateAction",
                                           "UpdateSkeleton",       "AfterPhysic", "UpdateAfterSkeleton"};

struct Trace {
    struct Entry {
        int frame;
        int sequence;
        std::string name;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    int next = 0;

    void Note(int frame, const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back({frame, next++, name});
    }
    std::vector<Entry> Frame(int frame) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.frame == frame)
                out.push_back(e);
        return out;
    }
    int MaxFrame() {
        std::lock_guard<std::mutex> lock(mutex);
        int m = 0;
        for (const Entry& e : entries)
            m = std::max(m, e.frame);
        return m;
    }
};

inline std::set<std::string> Names(const std::vector<Trace::Entry>& entries) {
    std::set<std::string> names;
    for (const Trace::Entry& e : entries)
        names.insert(e.name);
    return names;
}

// -1 when absent.
inline int SequenceOf(const std::vector<Trace::Entry>& entries, const std::string& name) {
    for (const Trace::Entry& e : entries)
        if (e.name == name)
            return e.sequence;
    return -1;
}

// Hooks the trace into the loop's callback tasks (their before-callbacks).
struct LoopHook {
    Trace* trace;
    EngineLoop* loop;
    std::string label;
    bool beginFrame;
};

inline void NoteLoopTask(void* user) {
    auto* hook = static_cast<LoopHook*>(user);
    // BeginFrame counts its frame in its own work, after this hook.
    hook->trace->Note(hook->loop->GetFrameCount() + (hook->beginFrame ? 1 : 0), hook->label);
}

class LoopHooks {
public:
    LoopHooks(EngineLoop* loop, Trace* trace) {
        for (uint32_t i = 0; i < loop->GetNodeCount() && i < kNodeLabelCount; ++i) {
            auto* task = dynamic_cast<System::CallbackTask*>(loop->GetNode(i));
            if (task == nullptr)
                continue;
            m_hooks.push_back(std::make_unique<LoopHook>(LoopHook{trace, loop, kNodeLabels[i], i == 0}));
            task->SetBeforeCallback(System::Delegate::Function(&NoteLoopTask, m_hooks.back().get()));
        }
    }

private:
    std::vector<std::unique_ptr<LoopHook>> m_hooks;
};

// A world whose group entries and paused effects task record (frame, "W<i>:<group>").
struct RecordingWorld {
    struct GroupHook {
        RecordingWorld* owner;
        int group;
    };

    World world;
    PhysicWorld physics{nullptr};
    Trace* trace;
    EngineLoop* loop;
    int index;
    GroupHook hooks[WorldUpdateTasks::kGroupCount];

    RecordingWorld(Trace* t, EngineLoop* l, int i) : trace(t), loop(l), index(i) {
        world.SetGraphicWorld(new Graphic::GraphicWorld);
        world.SetPhysicWorld(&physics);
        WorldUpdateTasks* tasks = world.GetUpdateTasks();
        for (int g = 0; g < WorldUpdateTasks::kGroupCount; ++g) {
            hooks[g] = {this, g};
            tasks->GetGroup(WorldUpdateTasks::Group(g))
                ->SetCondition(System::Delegate::Condition(
                    [](void* user) {
                        auto* hook = static_cast<GroupHook*>(user);
                        RecordingWorld* w = hook->owner;
                        w->trace->Note(w->loop->GetFrameCount(), Label(w->index, kGroupLabels[hook->group]));
                        return w->world.IsNotPaused();
                    },
                    &hooks[g]));
        }
        tasks->GetPausedFXUpdateTask()->SetBeforeCallback(System::Delegate::Function(
            [](void* user) {
                auto* w = static_cast<RecordingWorld*>(user);
                w->trace->Note(w->loop->GetFrameCount(), Label(w->index, "FXUpdate(PausedWorld)"));
                w->world.EnterThreadContext();
            },
            this));
    }
    ~RecordingWorld() { world.SetGraphicWorld(nullptr); }

    void Pause() {
        world.GetClock().Lock();
        world.GetClock().Advance(0.0f);
    }

    static std::string Label(int world, const char* name) { return "W" + std::to_string(world) + ":" + name; }
};

// The edges out of the loop's nodes: "from->to" with T/F for the sides of a branch;
// successors that are not loop nodes are labelled "ext".
inline std::vector<std::string> LoopEdges(EngineLoop* loop) {
    auto label = [loop](System::Task* task) -> std::string {
        for (uint32_t i = 0; i < loop->GetNodeCount() && i < kNodeLabelCount; ++i)
            if (loop->GetNode(i) == task)
                return kNodeLabels[i];
        return "ext";
    };
    std::vector<std::string> edges;
    for (uint32_t i = 0; i < loop->GetNodeCount() && i < kNodeLabelCount; ++i) {
        System::Task* task = loop->GetNode(i);
        const bool branch = task->GetFalseList() != nullptr;
        for (System::Task* s : task->GetDependents().GetTasks())
            edges.push_back(std::string(kNodeLabels[i]) + (branch ? "-T->" : "->") + label(s));
        if (branch)
            for (System::Task* s : task->GetFalseList()->GetTasks())
                edges.push_back(std::string(kNodeLabels[i]) + "-F->" + label(s));
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

} // namespace LoopTest
