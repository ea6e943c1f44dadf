#pragma once
// Float colour to the device's 32-bit colour (A in bits 24-31, then R, G, B): each
// channel times 255, rounded to nearest with ties to even, then saturated to 0-255
// (NaN gives 0), so a channel above 1 stays bright instead of wrapping around.

#include <cstdint>

namespace Graphic {

uint32_t ColorToD3DColor(float r, float g, float b, float a);

} // namespace Graphic
