#pragma once
// The graphic call list: calls queued for the graphic thread in two buffers. The frame
// start swaps the buffers; the graphic frame start runs the swapped buffer's calls.
// Frames never overlap, so a swap never meets a run of the same buffer; the run lock
// keeps it so should a caller break that.

#include "engine/task/delegate.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

namespace Graphic {

class GraphicCallList {
public:
    GraphicCallList() = default;
    GraphicCallList(const GraphicCallList&) = delete;
    GraphicCallList& operator=(const GraphicCallList&) = delete;

    // Any thread. False when the buffer could not grow.
    bool Post(const System::Delegate& call);
    void LockAndSwap();
    void RunSwappedAndUnlock();
    uint32_t GetSwapCount() const { return m_swaps; }

private:
    Kestle::CriticalSection m_postLock;
    Kestle::CriticalSection m_runLock;
    SmallArray<System::Delegate> m_buffers[2];
    uint32_t m_write = 0;
    uint32_t m_swaps = 0;
};

// The one call list: created on first use, never destroyed.
GraphicCallList* GetGraphicCallList();

} // namespace Graphic
