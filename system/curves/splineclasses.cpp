#include "system/curves/splineclasses.h"

#include "system/curves/pathdeformer.h"
#include "system/curves/splinecurve.h"
#include "system/curves/splinepath.h"
#include "system/curves/splinetestcomponent.h"

namespace Splines {

void RegisterClasses() {
    RegisterSplineCurveClasses();
    SplineTestComponent::RegisterClass();
    RegisterSplinePathClasses();
    RegisterPathDeformerClasses();
}

} // namespace Splines
