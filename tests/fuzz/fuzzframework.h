#pragma once
// What the fuzz targets of the object model share: the framework and the object
// model are started once, as the program starts them, and shut down at exit so
// that leak checking at the end sees only what an input left behind.

#include "engine/object/proptestclasses.h"
#include "fuzz/fuzzmemory.h"
#include "kestle/memory/membootstrap.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzFramework {

inline void Stop() {
    StopPropertyTestModel();
    System::Memory::BootstrapStop();
}

inline void Start() {
    FuzzMemory::StartOrAbort();
    StartPropertyTestModel();
    std::atexit(Stop);
}

} // namespace FuzzFramework
