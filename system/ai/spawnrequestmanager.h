#pragma once
// Matches a world's spawn requests with entities: grants a request at once when
// a spawn source can provide a matching entity, keeps it pending otherwise,
// grants pending requests when a matching entity arrives, and tells the
// requester and the entity's AI about every change. It does not own the
// requests, except that a cancelled request is freed.
//
// Notification order: grant: OnGranted, the AI's request-granted event,
// OnUpdated. Complete: the AI's request-ended event, OnCompleted, OnUpdated.
// Release: the request-ended event, OnReleasing, OnReleased. Cancel: OnUpdated,
// then the request is freed.

#include "engine/event/channel.h"
#include "kestle/containers/smallarray.h"

class Entity;
class Handle;
class SpawnRequest;
class SpawnSource;
class World;
struct EntityAliasSelector;

class SpawnRequestManager {
public:
    explicit SpawnRequestManager(World* owner) : m_owner(owner) {}
    ~SpawnRequestManager() = default;
    SpawnRequestManager(const SpawnRequestManager&) = delete;
    SpawnRequestManager& operator=(const SpawnRequestManager&) = delete;

    // Grants the request at once when a source finds an entity, else makes it pending.
    void Submit(SpawnRequest* request);
    void Grant(SpawnRequest* request, const Handle& entity);
    // The requester's OnUpdated answer.
    bool Complete(SpawnRequest* request);
    bool Release(SpawnRequest* request);
    // Frees the request.
    void Cancel(SpawnRequest* request);

    // An entity was spawned by or handed over to the source: every pending
    // request that matches its alias values is granted, in pending-list order.
    void OnEntityAvailable(Entity* entity, SpawnSource* source);
    // Releases each request that was active when the call began and whose
    // entity is this one, each once, in active-list order.
    void ReleaseAllFor(Entity* entity);

    void CollectMatching(const EntityAliasSelector& selector, SmallArray<SpawnRequest*>* out) const;
    void CollectActiveFor(const Entity* entity, SmallArray<SpawnRequest*>* out) const;
    // Asks the world's spawn sources in order; the first that can provide an
    // entity writes its handle.
    bool FindEntity(const EntityAliasSelector& selector, Handle* out) const;

    World* GetOwner() const { return m_owner; }
    const SmallArray<SpawnRequest*>& GetPending() const { return m_pending; }
    const SmallArray<SpawnRequest*>& GetActive() const { return m_active; }

private:
    World* m_owner;
    Channel m_channel;
    SmallArray<SpawnRequest*> m_pending;
    SmallArray<SpawnRequest*> m_active;
};
