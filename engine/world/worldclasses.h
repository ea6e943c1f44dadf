#pragma once
// Registration list of the world's core classes (parent before child); run
// after the object model's start-up and before ClassManager::Validate.

namespace Engine {
void RegisterWorldClasses();
}
