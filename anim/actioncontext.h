#pragma once
// The per-component evaluation state that displacement queries read.

#include <cstdint>

class Entity;

struct ActionContext {
    uint32_t frame = 0;

    // The context of the entity's action component; null without one. Lets the
    // curves that query displacement reach it without knowing the component.
    static const ActionContext* OfEntity(const Entity* entity);
};
