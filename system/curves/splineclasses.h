#pragma once
// Registration list of the spline, path deformer and curve classes, parent
// before child. Runs after the world classes and the action component are
// registered and before ClassManager::Validate.

namespace Splines {

void RegisterClasses();

} // namespace Splines
