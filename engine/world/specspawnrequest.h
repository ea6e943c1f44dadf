#pragma once
// A spawn request for an actor described by a SpawningSpecification (held in
// the request's target field, owned by the caller).

#include "engine/world/spawnrequest.h"

class SpawningSpecification;

class SpecSpawnRequest : public SpawnRequest {
public:
    explicit SpecSpawnRequest(World* world) : SpawnRequest(world) {}

    // Requester, specification and the spawning specification's spawn-settings key set.
    bool IsValid() const override;
    // The spawning specification.
    Object* GetTarget() const override;
    // Clears the spawning specification's owner-request back-pointer.
    void DetachTarget() override;
    // The world's spawn-settings entry for the spawning specification's key.
    SpawnSettings* GetSpawnSettings() const override;

    SpawningSpecification* GetSpecification() const;
    void SetSpecification(SpawningSpecification* specification);
};
