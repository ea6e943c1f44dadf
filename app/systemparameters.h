#pragma once
// The parameters of the engine's system start-up.

#include <cstdint>

namespace System {

struct SystemParameters {
    // Assertion modes: 0 disabled with a silent handler, 1 enabled with the silent
    // handler, 2 enabled with a second silent handler.
    int32_t generalAssertMode = 0;
    int32_t mathAssertMode = 0;
    uint32_t memorySize = 0x200000; // 2 MB
    uint32_t reservedSize = 0;
    uint32_t secondarySize = 102400;
    uint32_t tertiarySize = 0x8000;
    uint8_t applicationFlags = 0;
    // The low three bits hold 2.
    uint8_t flags = 2;
    // The engine default heap: 0 the framework's own, 1 a new general heap 2.83,
    // anything else a new general heap 2.72.
    uint32_t defaultHeapMode = 0;
    // The start-up content file the data loader fills from; null: the one in the
    // program's folder. A missing file leaves the loader empty.
    const char* startupContentPath = nullptr;
};

// The start-up parameters under their other name.
using SystemInitParams = SystemParameters;

} // namespace System
