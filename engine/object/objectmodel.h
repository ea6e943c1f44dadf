#pragma once
// Start-up and shutdown of the object model, in their fixed order: the class
// registry, the handle and object managers, the core classes (Object and
// ObjectAllocator first, then ManagedObject), the core initializer stages.
// Further registration lists run after StartUp, then ClassManager::Validate.

namespace Engine::ObjectModel {

// False when a registry or manager could not be created (nothing is left half made).
bool StartUp();
void ShutDown();

} // namespace Engine::ObjectModel
