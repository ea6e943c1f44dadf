#pragma once
// A world's AI update object: two sub-chains the world's UpdateAI group links around
// its own tasks, and the hooks the world calls when it starts, stops and steps.

#include "engine/task/jointask.h"

class World;

namespace Ai {

class AIWorldUpdate {
public:
    AIWorldUpdate();
    virtual ~AIWorldUpdate() = default;
    AIWorldUpdate(const AIWorldUpdate&) = delete;
    AIWorldUpdate& operator=(const AIWorldUpdate&) = delete;

    void AttachWorld(World* world) { m_world = world; }
    void LeaveWorld() { m_world = nullptr; }
    World* GetWorld() const { return m_world; }

    // Links the first sub-chain after task; its last task's dependents are cleared and
    // the last task returned.
    System::Task* ChainFirst(System::Task* task);
    // Links the second sub-chain after both tasks; the same for its last task.
    System::Task* ChainSecond(System::Task* first, System::Task* second);

    virtual void Start() {}
    virtual void Stop() {}
    virtual void PreUpdate() {}
    virtual void PostUpdate() {}
    virtual void LateUpdate() {}
    virtual void Detach() {}

private:
    World* m_world = nullptr;
    System::JoinTask m_firstChain;
    System::JoinTask m_secondChain;
};

} // namespace Ai
