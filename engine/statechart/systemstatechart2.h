#pragma once
// One of the engine's three system statecharts, registered by the system
// statechart list before every other description. It declares no events,
// methods or functions, so its registration allocates no id; for now it
// registers its description without states.

#include <cstdint>

class StatechartDesc;

class SystemStatechart2 {
public:
    static constexpr uint32_t kDescId = 0xA8C406ECu;
    // Registers the description once; later calls return at once.
    static void Register();
    // Null until registered.
    static StatechartDesc* GetDesc();
    // Unregisters and destroys the description (runtime shutdown, tests).
    static void Unregister();
};
