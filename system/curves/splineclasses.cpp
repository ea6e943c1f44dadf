#include "system/curves/splineclasses.h"

#include "system/curves/pathdeformer.h"
#include "system/curves/splinecurve.h"
#include "system/curves/splinepath.h"

namespace Splines {

void RegisterClasses() {
    RegisterSplineCurveClasses();
    RegisterSplinePathClasses();
    RegisterPathDeformerClasses();
}

} // namespace Splines
