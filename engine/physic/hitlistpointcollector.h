#pragma once
// The engine's collector for closest-point queries: each kit point it keeps becomes
// one CollisionHit in the array it points at. Kit world objects carry their engine
// component as user data and the body's index inside it in property 0x1D1D1D1D.

#include "engine/physic/collisionhit.h"
#include "engine/physic/entitycollector.h"
#include "platform/physkit/cdpointcollector.h"

class Entity;

class HitListPointCollector : public PhysKit::CdPointCollector {
public:
    HitListPointCollector() = default;

    // Runs on the querying thread; appends to the hit array, takes no lock.
    void addCdPoint(const PhysKit::CdPoint& point) override;

    // Destroys the hits (count 0), empties the ignored entities (storage kept) and
    // sets the early-out distance back to the largest value.
    void Reset();
    // The entity and its child entities, each once.
    void AddIgnoredEntity(Entity* entity) { m_ignoredEntities.CollectRecursive(entity); }
    const EntityCollector& GetIgnoredEntities() const { return m_ignoredEntities; }

    bool m_acceptPenetrating = true;
    bool m_acceptSeparated = true;
    // Set by the user before the query.
    CollisionHitArray* m_hits = nullptr;
    bool m_refineNormal = false;

protected:
    EntityCollector m_ignoredEntities;
};

// A hit-list collector with a hit array of its own.
class AllCdPointCollector : public HitListPointCollector {
public:
    AllCdPointCollector() { m_hits = &m_hitArray; }

    CollisionHitArray* GetHits() { return &m_hitArray; }
    uint32_t GetHitCount() const { return m_hitArray.GetCount(); }

private:
    CollisionHitArray m_hitArray;
};
