#pragma once
// The graphic command manager: the queue of requests from the engine side to the
// graphic side. Its command lock is held while the engine command queue executes a
// command; its particle lock while a world's particle shadow test runs. Both locks
// are re-entrant and owned by the thread that took them.

#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

class World;

namespace Graphic {

class CommandManager {
public:
    enum RequestKind : int32_t { kAddDataBlock = 4, kRemoveDataBlock = 5, kCancelledAdd = 6 };
    struct Request {
        int32_t kind;
        World* world;
        const void* block;
        const void* payload;
    };

    CommandManager() = default;
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    Kestle::CriticalSection& GetCommandLock() { return m_commandLock; }

    // The frame's hand-over points to the graphic side, on the installed manager.
    static void SubmitPendingCommands();
    static void Synchronize();
    uint32_t GetSubmitCount() const { return m_submits.load(std::memory_order_relaxed); }
    uint32_t GetSynchronizeCount() const { return m_synchronizes.load(std::memory_order_relaxed); }
    Kestle::CriticalSection& GetParticleLock() { return m_particleLock; }

    void AddDataBlock(World* world, const void* block, const void* payload);
    void RemoveDataBlock(World* world, const void* block);
    // Turns the first still-queued add request for the block into a cancelled one.
    bool CancelDataBlockAdd(const void* block);
    // The queued requests in order (the graphic side takes them at submission).
    uint32_t GetRequestCount();
    Request GetRequest(uint32_t index);
    void ClearRequests();

private:
    Kestle::CriticalSection m_commandLock;
    Kestle::CriticalSection m_particleLock;
    Kestle::CriticalSection m_queueLock;
    SmallArray<Request> m_requests;
    std::atomic<uint32_t> m_submits{0};
    std::atomic<uint32_t> m_synchronizes{0};
};

// The one command manager: created on first use, never destroyed.
CommandManager* GetCommandManager();

} // namespace Graphic
