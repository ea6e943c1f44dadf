#pragma once
// An animation action as the path deformer sees it: a managed object that
// answers the root displacement over a span of its length.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

struct zefMatrix44;
struct ActionContext;

class Action : public ManagedObject {
    KV_REFLECTED_CLASS(Action)

public:
    // The key under which actions accumulate their root displacement.
    static constexpr uint32_t kRootDisplacementKey = 0x898e99d5u;

    Action() = default;

    // The root displacement accumulated over the action's items between
    // startRatio × length and endRatio × length, length being the total for the
    // blend factors: rotation rows from the accumulated quaternion, translation
    // row from the summed translations (w = 1). An action without items gives
    // the identity.
    virtual void ComputeRootDisplacement(zefMatrix44* out, uint32_t key, const ActionContext* context,
                                         const void* itemFilter, const SmallArray<float>& blendFactors,
                                         float startRatio, float endRatio, uint32_t flags) const;
};
