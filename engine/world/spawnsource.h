#pragma once
// A provider of entities for spawn requests. It answers whether it can provide
// an entity for a selector, gives the alias values it holds for an entity, and
// keeps two request lists whose changes it reports to its listeners.

#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Handle;
class SpawnRequest;
class SpawnSourceListener;
struct EntityAliasSelector;

class SpawnSource {
public:
    // What a source knows of one entity it provided.
    struct AliasValues {
        ObjectID objectID = 0;
        int32_t firstValue = -1;
        int32_t secondValue = -1;
    };

    SpawnSource() = default;
    virtual ~SpawnSource() = default;
    SpawnSource(const SpawnSource&) = delete;
    SpawnSource& operator=(const SpawnSource&) = delete;

    // True, with the entity's handle written, when the source can provide an
    // entity for the selector; none here.
    virtual bool FindEntity(const EntityAliasSelector& selector, Handle* entity);
    // True, with the values written, when the source holds alias values for the
    // entity; none here.
    virtual bool GetAliasValues(const Handle& entity, AliasValues* values);

    // No duplicates; false when already listed (or the list cannot grow).
    bool AddListener(SpawnSourceListener* listener);
    bool RemoveListener(SpawnSourceListener* listener) { return m_listeners.RemoveValue(listener); }

    // Appends to the first or the second request list, then tells each listener.
    void AddRequest(SpawnRequest* request);
    void AddSecondaryRequest(SpawnRequest* request);
    // Tells each listener, then removes the request from both lists.
    void RemoveRequest(SpawnRequest* request);

    const SmallArray<SpawnRequest*>& GetRequests() const { return m_requests; }
    const SmallArray<SpawnRequest*>& GetSecondaryRequests() const { return m_secondaryRequests; }

private:
    SmallArray<SpawnSourceListener*> m_listeners;
    SmallArray<SpawnRequest*> m_requests;
    SmallArray<SpawnRequest*> m_secondaryRequests;
};
