#pragma once
// The render side's two request buffers: the engine fills one while the graphic side
// reads the other; the frame start swaps them once per frame (not while the graphics
// manager is suspended).

#include <atomic>
#include <cstdint>

namespace Graphic {

class RenderRequestBuffers {
public:
    RenderRequestBuffers() = default;
    virtual ~RenderRequestBuffers() = default;
    RenderRequestBuffers(const RenderRequestBuffers&) = delete;
    RenderRequestBuffers& operator=(const RenderRequestBuffers&) = delete;

    static RenderRequestBuffers* Get() { return s_instance.load(std::memory_order_acquire); }
    static RenderRequestBuffers* SetInstance(RenderRequestBuffers* buffers) { return s_instance.exchange(buffers); }

    virtual void Swap() { m_writeIndex ^= 1u; }
    uint32_t GetWriteIndex() const { return m_writeIndex; }

private:
    uint32_t m_writeIndex = 0;
    static inline std::atomic<RenderRequestBuffers*> s_instance{nullptr};
};

} // namespace Graphic
