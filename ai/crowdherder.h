#pragma once
// The crowd herder's handling of its members' spawn requests: one
// CrowdSpawnRequest per specification, linked both ways, done at once when the
// specification's resolved parameters name an actor already acquired. The
// herder owns the requests it creates.

#include "kestle/containers/smallarray.h"

#include <cstdint>

class CrowdSpawnRequest;
class SpawnRequester;
class SpawningSpecification;
class World;

class CrowdHerder {
public:
    explicit CrowdHerder(World* world) : m_world(world) {}
    ~CrowdHerder();
    CrowdHerder(const CrowdHerder&) = delete;
    CrowdHerder& operator=(const CrowdHerder&) = delete;

    // Null for a null specification or when memory is short.
    CrowdSpawnRequest* CreateRequest(SpawningSpecification* specification, SpawnRequester* requester);
    // Detaches the request from its targets and frees it; ignores requests it does not own.
    void DestroyRequest(CrowdSpawnRequest* request);

    const SmallArray<CrowdSpawnRequest*>& GetRequests() const { return m_requests; }

private:
    World* m_world;
    SmallArray<CrowdSpawnRequest*> m_requests;
};
