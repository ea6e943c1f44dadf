#pragma once
// Values imposed on objects by property path survive reloads: every object the
// tagged serializer reads is handed to ApplyTo.

class Object;

class PersistenceManager {
public:
    // Applies the imposed values that concern the object (none are kept yet).
    static void ApplyTo(Object* object);
};
