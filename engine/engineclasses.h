#pragma once
// Registration list of the engine's own classes beyond the object model's core
// (parent before child); run after the object model's start-up and before
// ClassManager::Validate.

namespace Engine {
void RegisterEngineClasses();
}
