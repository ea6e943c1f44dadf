#pragma once
// A request for an actor, filed by a requester with a selector that says which
// entity it wants, and matched with entities by the world's request manager.
// Requests are allocated as objects: the manager frees a cancelled one.

#include "engine/world/entityaliasselector.h"
#include "engine/object/handle.h"

#include <cstdint>

class ManagedObject;
class Object;
class SpawnRequester;
class World;
struct SpawnSettings;

class SpawnRequest {
public:
    // Request states.
    static constexpr int32_t kNew = 0;
    static constexpr int32_t kSubmitted = 1;
    static constexpr int32_t kPending = 2;
    static constexpr int32_t kCancelled = 3;
    static constexpr int32_t kGranted = 4;
    static constexpr int32_t kCompleted = 5;
    static constexpr int32_t kReleased = 6;
    // Outcomes.
    static constexpr int32_t kOutcomeNone = 0;
    static constexpr int32_t kOutcomeSucceeded = 1;
    static constexpr int32_t kOutcomeReleased = 2;
    static constexpr int32_t kOutcomeCancelled = 3;

    explicit SpawnRequest(World* world) : m_world(world) {}
    virtual ~SpawnRequest() = default;
    SpawnRequest(const SpawnRequest&) = delete;
    SpawnRequest& operator=(const SpawnRequest&) = delete;

    // The selector that says which entity the request wants.
    virtual const EntityAliasSelector* GetSelector() const { return &m_selector; }
    // What the granted request stands for; the target field here.
    virtual Object* GetTarget() const { return m_target; }
    // A requester is set.
    virtual bool IsValid() const { return m_requester != nullptr; }
    virtual void DetachTarget() {}
    virtual SpawnSettings* GetSpawnSettings() const { return nullptr; }

    // The target field as stored, whatever the request's kind.
    static Object* GetTarget(const SpawnRequest* request) { return request->m_target; }
    // The entity the handle resolves to; null while the handle is unbound.
    ManagedObject* GetEntity() const;
    void SetEntityHandle(const Handle& handle);
    const Handle& GetEntityHandle() const { return m_entity; }

    // Validates the request, marks it submitted, adds it to its requester's list
    // and hands it to the world's request manager. False, with nothing changed,
    // for an invalid request or a world without a request manager.
    bool Submit();
    // Validate, then the manager's Complete / Cancel. After a successful Cancel
    // the request is freed.
    bool Complete();
    bool Cancel();

    // Records the outcome; a request that has ended (cancelled, completed,
    // released) leaves its requester's list.
    void SetOutcome(int32_t outcome);
    // Clears requester, target, state and kind and releases the entity handle.
    void Reset();

    World* GetWorld() const { return m_world; }
    SpawnRequester* GetRequester() const { return m_requester; }
    void SetRequester(SpawnRequester* requester) { m_requester = requester; }
    void SetTarget(Object* target) { m_target = target; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetOutcome() const { return m_outcome; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    EntityAliasSelector* GetOwnSelector() { return &m_selector; }

protected:
    World* m_world;
    SpawnRequester* m_requester = nullptr;
    Object* m_target = nullptr;
    int32_t m_state = kNew;
    int32_t m_kind = 0;
    int32_t m_outcome = kOutcomeNone;
    Handle m_entity;
    EntityAliasSelector m_selector;
};
