#pragma once
// The default action transition the engine's start-up creates beside the
// skeleton-state registry: one blend, 0.2 seconds long, used where a transition
// names none.

#include <atomic>

struct ActionBlend {
    float Length = 0.0f;
};

struct ActionTransition {
    static constexpr float kDefaultBlendLength = 0.2f;
    ActionBlend Blends[1];
};

namespace Animation {
// The skeleton-state registry and the default transition (each created once).
void CreateSingletons();
// Null before CreateSingletons.
const ActionTransition* GetDefaultActionTransition();
} // namespace Animation
