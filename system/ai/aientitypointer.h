#pragma once
// A pointer to an entity that has AI (an AI component and an AI statechart).

class Entity;

class AIEntityPointer {
public:
    // Stores the entity only when it has AI; otherwise the old value stays.
    void AssignIfAI(Entity* entity);
    Entity* Get() const { return m_entity; }

private:
    Entity* m_entity = nullptr;
};
