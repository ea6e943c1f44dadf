#include "vesk/raster/rendersurface.h"

#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

RenderSurface* RenderSurface::Create(SmallObjectHeap* heap, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const uint64_t stride = uint64_t(width) * 4;
    const uint64_t bytes = stride * height;
    auto* surface = static_cast<RenderSurface*>(PlayerMemory::Allocate(heap, nullptr, sizeof(RenderSurface)));
    if (surface == nullptr)
        return nullptr;
    surface->buffer = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(bytes)));
    if (surface->buffer == nullptr) {
        PlayerMemory::Free(surface);
        return nullptr;
    }
    std::memset(surface->buffer, 0, static_cast<size_t>(bytes));
    surface->width = width;
    surface->height = height;
    surface->stride = static_cast<uint32_t>(stride);
    return surface;
}

void RenderSurface::Destroy(RenderSurface* surface) {
    if (surface == nullptr)
        return;
    PlayerMemory::Free(surface->buffer);
    PlayerMemory::Free(surface);
}

} // namespace Vesk
