#pragma once
// The render settings of the engine's main view that the graphics settings write: the
// device applies them to its main view. What the render code makes of each field is
// the renderer's; this record only carries the values.

#include <cstdint>

namespace Graphic {

struct ViewSettings {
    uint8_t verticalSync = 1;
    uint8_t reflectionsOff = 0;
    uint8_t anisotropic = 1;
    // EnvironmentRange1, ShadowRange1, EnvironmentRange2, ShadowRange2, in that order.
    float ranges[4] = {50.0f, 15.0f, 70.0f, 30.0f};
    uint8_t environmentFeatureOff = 0;
    uint8_t clutter = 1;
    uint8_t particlesOff = 0;
    float textureBias = 0.0f;
    uint8_t anisotropicFiltering = 1;
    uint8_t anisotropyLevel = 4;
    uint8_t textureFlag = 0;
    float reflectionValues[3] = {0.25f, 0.1f, 300.0f};

    bool operator==(const ViewSettings&) const = default;
};

// The engine view's settings record (created on first use, never destroyed).
ViewSettings* GetEngineViewSettings();

} // namespace Graphic
