#include "engine/persistence/propertypathnodesolver.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

namespace {

// The base is abstract in the language too, so it has no factory.
constexpr ClassDescriptor DescribeSolver() {
    ClassDescriptor d = Engine::DescribeClass<Object>("PropertyPathNodeSolver", Object::kClassID,
                                                      ClassDescriptor::kAbstract);
    d.classID = PropertyPathNodeSolver::kClassID;
    d.objectSize = uint32_t(sizeof(PropertyPathNodeSolver));
    d.destruct = nullptr;
    return d;
}

} // namespace

constinit ClassDescriptor PropertyPathNodeSolver::s_classDescriptor = DescribeSolver();

void PropertyPathNodeSolver::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
