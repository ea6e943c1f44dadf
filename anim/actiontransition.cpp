#include "anim/actiontransition.h"

#include "anim/skeletonstateregistry.h"

namespace Animation {

namespace {
std::atomic<ActionTransition*> g_defaultActionTransition{nullptr};
}

void CreateSingletons() {
    if (!SkeletonStateRegistry::Get())
        SkeletonStateRegistry::SetInstance(new SkeletonStateRegistry);
    if (!g_defaultActionTransition.load(std::memory_order_acquire)) {
        auto* transition = new ActionTransition;
        transition->Blends[0].Length = ActionTransition::kDefaultBlendLength;
        g_defaultActionTransition.store(transition, std::memory_order_release);
    }
}

const ActionTransition* GetDefaultActionTransition() {
    return g_defaultActionTransition.load(std::memory_order_acquire);
}

} // namespace Animation
