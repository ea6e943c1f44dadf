#include "graphic/colortod3dcolor.h"

#include <cmath>

namespace Graphic {

namespace {
uint32_t ColorChannelByte(float channel) {
    const float scaled = std::nearbyint(channel * 255.0f);
    if (!(scaled > 0.0f))  // also NaN
        return 0;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}
} // namespace

uint32_t ColorToD3DColor(float r, float g, float b, float a) {
    return ColorChannelByte(a) << 24 | ColorChannelByte(r) << 16 | ColorChannelByte(g) << 8 | ColorChannelByte(b);
}

} // namespace Graphic
