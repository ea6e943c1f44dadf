#pragma once
// What a device can do, read once when it is created and shared by every wrapper on it.

#include "platform/d3d9/d3d9.h"

namespace Graphic {

struct DeviceCaps {
    Platform::D3d9::Caps caps{};
    bool anisotropicMinification = false;
    bool anisotropicMagnification = false;

    // Fills the record from the device's capabilities.
    void Read(Platform::D3d9::Device* device) {
        if (device)
            device->GetDeviceCaps(&caps);
        anisotropicMinification = (caps.textureFilterCaps & Platform::D3d9::kFilterCapsMinAnisotropic) != 0;
        anisotropicMagnification = (caps.textureFilterCaps & Platform::D3d9::kFilterCapsMagAnisotropic) != 0;
    }
};

} // namespace Graphic
