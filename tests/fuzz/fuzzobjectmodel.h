#pragma once
// The framework and the object model started once for a fuzz target, with the
// classes the target registers, and shut down at exit. False when they did not start.

#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/membootstrap.h"

#include <cstdlib>

namespace FuzzObjectModel {

inline bool StartOnce(void (*registerClasses)()) {
    static const bool started = [registerClasses] {
        if (!System::Memory::BootstrapStart() || !Engine::ObjectModel::StartUp())
            return false;
        registerClasses();
        ClassManager::Validate();
        std::atexit([] {
            Engine::ObjectModel::ShutDown();
            System::Memory::BootstrapStop();
        });
        return true;
    }();
    return started;
}

} // namespace FuzzObjectModel
