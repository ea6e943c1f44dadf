#include "anim/action.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "system/math/matrix44.h"

constinit ClassDescriptor Action::s_classDescriptor = Engine::DescribeClass<Action>("Action", ManagedObject::kClassID);

void Action::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void Action::ComputeRootDisplacement(zefMatrix44* out, uint32_t, const ActionContext*, const void*,
                                     const SmallArray<float>&, float, float, uint32_t) const {
    // This action kind carries no items.
    zefMatrix44::Copy(out, *zefMatrix44::Identity());
}
