#pragma once
// Registration list of the physics component classes (parent before child); run
// after the world classes and before ClassManager::Validate.

namespace Engine {
void RegisterPhysicClasses();
}
