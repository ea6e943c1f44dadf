#pragma once
// Registration list of the AI classes (parent before child); runs after the
// world's classes and before ClassManager::Validate.

namespace Ai {
void RegisterClasses();
}
