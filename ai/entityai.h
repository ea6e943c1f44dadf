#pragma once
// An entity's AI statechart, reached through its AI component.

class Entity;
class Handle;
class Statechart;

namespace Ai {

// Null for a null entity, an entity without AI component, or a component without AI.
Statechart* GetEntityAI(const Entity* entity);
// The same for the entity the handle resolves to (null when unbound or not an entity).
Statechart* GetEntityAIFromHandle(const Handle& handle);

} // namespace Ai
