#pragma once
// The graphics settings of a view surface that the device wrapper reads for filtering.
// The full display options (resolution, multisampling, persistence) extend this class.

#include <cstdint>

namespace Graphic {

struct DisplayOptions {
    bool UseAnisotropicFiltering = false;
    uint32_t MaxAnisotropy = 1;
    bool OverrideMipLodBias = false;
    float MipLodBias = 0.0f;
};

} // namespace Graphic
