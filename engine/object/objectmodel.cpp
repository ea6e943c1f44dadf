#include "engine/object/objectmodel.h"

#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"

namespace Engine::ObjectModel {

namespace {

using RegisterFunction = void (*)();

// The core classes, parent before child: Object and ObjectAllocator first.
constexpr RegisterFunction kCoreClasses[] = {&ObjectManager::RegisterCoreClasses, &ManagedObject::RegisterClass};

} // namespace

bool StartUp() {
    if (!ClassManager::Create() || !HandleManager::Create() || !ObjectManager::Create()) {
        ShutDown();
        return false;
    }
    ClassManager::Init();
    HandleManager::Get()->Reset();
    for (RegisterFunction registerClasses : kCoreClasses)
        registerClasses();
    Initializer::RegisterCoreInitializers();
    return true;
}

void ShutDown() {
    if (HandleManager* handles = HandleManager::Get())
        handles->FlushAll();
    Initializer::ReleaseThreadStack();
    Initializer::Shutdown();
    ObjectManager::Destroy();
    HandleManager::Destroy();
    ClassManager::Destroy();
}

} // namespace Engine::ObjectModel
