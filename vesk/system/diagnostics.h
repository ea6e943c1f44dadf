#pragma once
// The system layer's diagnostics (declared as VeskSystem members): assertions with a
// replaceable handler, gated debugger and console output, the last-error code and
// its names, the layer's version text.

#include "vesk/system/vesksystem.h"

#include <cstdint>

namespace Vesk {

struct DebugSettings {
    unsigned char reserved[64];
    int32_t debugOutputMode;   // kOutputOn: on
    int32_t consoleOutputMode; // kOutputOn: on
};

constexpr int32_t kOutputOn = 2;
// Asked for by name, this code stands for the current last-error code.
constexpr uint32_t kCurrentErrorCode = 28;

} // namespace Vesk
