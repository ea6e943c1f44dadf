#pragma once
// The one thing the readers ask of persistence for every data object they read,
// so the serializer needs nothing else of the persistence manager.

class Object;

namespace Persistence {
// Applies the values imposed on the object by property path, if it has any.
void ApplyTo(Object* object);
} // namespace Persistence
