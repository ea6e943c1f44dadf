#include "graphic/commandmanager.h"

#include "kestle/thread/scopedlock.h"

namespace Graphic {

void CommandManager::AddDataBlock(World* world, const void* block, const void* payload) {
    Kestle::ScopedLock lock(&m_queueLock);
    m_requests.PushBack(Request{kAddDataBlock, world, block, payload});
}

void CommandManager::RemoveDataBlock(World* world, const void* block) {
    Kestle::ScopedLock lock(&m_queueLock);
    m_requests.PushBack(Request{kRemoveDataBlock, world, block, nullptr});
}

bool CommandManager::CancelDataBlockAdd(const void* block) {
    Kestle::ScopedLock lock(&m_queueLock);
    for (Request& request : m_requests)
        if (request.kind == kAddDataBlock && request.block == block) {
            request.kind = kCancelledAdd;
            return true;
        }
    return false;
}

uint32_t CommandManager::GetRequestCount() {
    Kestle::ScopedLock lock(&m_queueLock);
    return m_requests.GetSize();
}

CommandManager::Request CommandManager::GetRequest(uint32_t index) {
    Kestle::ScopedLock lock(&m_queueLock);
    return index < m_requests.GetSize() ? m_requests[index] : Request{0, nullptr, nullptr, nullptr};
}

void CommandManager::ClearRequests() {
    Kestle::ScopedLock lock(&m_queueLock);
    m_requests.Clear();
}

CommandManager* GetCommandManager() {
    static CommandManager* s_manager = new CommandManager;
    return s_manager;
}

} // namespace Graphic

namespace Graphic {

// The requests stay queued for the graphic side, which takes them at submission; the
// counts let the frame's order be checked without a device.
void CommandManager::SubmitPendingCommands() { GetCommandManager()->m_submits.fetch_add(1, std::memory_order_relaxed); }

void CommandManager::Synchronize() { GetCommandManager()->m_synchronizes.fetch_add(1, std::memory_order_relaxed); }

} // namespace Graphic
