#pragma once
// Queries on the AI of entities.

class Handle;
class Object;

namespace Ai {

// Asks the AI statechart of the entity behind the handle for its AI object
// (the entity-AI query event); null without AI statechart or when no handler answered.
Object* QueryEntityAIObject(const Handle& entity);

} // namespace Ai
