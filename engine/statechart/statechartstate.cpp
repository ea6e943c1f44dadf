#include "engine/statechart/statechartstate.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

namespace {
// State classes are abstract in C++ too: the descriptor has no factory.
constexpr ClassDescriptor DescribeStateClass() {
    ClassDescriptor d = Engine::DescribeClass<Object>("StatechartState", Object::kClassID, ClassDescriptor::kAbstract);
    d.classID = StatechartState::kClassID;
    d.objectSize = uint32_t(sizeof(StatechartState));
    d.destruct = nullptr;
    return d;
}
} // namespace

constinit ClassDescriptor StatechartState::s_classDescriptor = DescribeStateClass();

void StatechartState::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
