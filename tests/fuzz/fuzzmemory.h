#pragma once
// The framework's memory started once for a fuzz target, as the program starts it;
// a target that cannot start it stops at once rather than fuzz a broken process.

#include "kestle/memory/membootstrap.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzMemory {

inline void StartOrAbort() {
    if (!System::Memory::BootstrapStart()) {
        std::fprintf(stderr, "fuzz: the framework did not start\n");
        std::abort();
    }
}

// Started and stopped at exit, for targets that need nothing else.
inline void Start() {
    StartOrAbort();
    std::atexit([] { System::Memory::BootstrapStop(); });
}

} // namespace FuzzMemory
