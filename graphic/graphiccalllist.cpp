#include "graphic/graphiccalllist.h"

#include "kestle/thread/scopedlock.h"

namespace Graphic {

bool GraphicCallList::Post(const System::Delegate& call) {
    Kestle::ScopedLock lock(&m_postLock);
    SmallArray<System::Delegate>& buffer = m_buffers[m_write];
    const uint32_t size = buffer.GetSize();
    return buffer.PushBack(call) != size;
}

void GraphicCallList::LockAndSwap() {
    // Held only inside each step, so the two steps may run on different threads.
    Kestle::ScopedLock run(&m_runLock);
    Kestle::ScopedLock lock(&m_postLock);
    m_write ^= 1u;
    ++m_swaps;
}

void GraphicCallList::RunSwappedAndUnlock() {
    // The buffer posts no longer reach; the lock keeps the next swap out until it ran.
    Kestle::ScopedLock run(&m_runLock);
    SmallArray<System::Delegate>& buffer = m_buffers[m_write ^ 1u];
    for (uint32_t i = 0; i < buffer.GetSize(); ++i)
        buffer[i]();
    buffer.ResetSize();
}

GraphicCallList* GetGraphicCallList() {
    static GraphicCallList* list = new GraphicCallList;
    return list;
}

} // namespace Graphic
