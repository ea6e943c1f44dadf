#pragma once
// The software render target: 32-bit pixels, width x height, rows of stride bytes.

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

struct RenderSurface {
    static constexpr uint32_t kMaxSide = 8192;

    // Null for a zero or oversized side, or without memory. Sizes are formed in 64 bits.
    static RenderSurface* Create(SmallObjectHeap* heap, uint32_t width, uint32_t height);
    static void Destroy(RenderSurface* surface);

    uint8_t* buffer;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
};

} // namespace Vesk
