#include "system/curves/splineclasses.h"

#include "system/curves/splinecurve.h"

namespace Splines {

void RegisterClasses() {
    RegisterSplineCurveClasses();
}

} // namespace Splines
