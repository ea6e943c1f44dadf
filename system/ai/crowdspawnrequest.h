#pragma once
// A crowd member's spawn request: the member is either spawned from its
// specification or, when the spawning specification's resolved parameters are
// acquisition parameters, an actor that already exists is acquired. Once the
// herder marks the request done (progress 5) the request speaks of the
// acquired actor instead of the spawning specification.

#include "engine/world/specspawnrequest.h"

#include <cstdint>

class SpawnAbstractAcquisitionParams;

class CrowdSpawnRequest : public SpecSpawnRequest {
public:
    // Progress value of a request whose actor is spawned or acquired.
    static constexpr int32_t kProgressDone = 5;

    explicit CrowdSpawnRequest(World* world) : SpecSpawnRequest(world) {}

    // A requester and a specification are set, and either the spawning specification's
    // spawn-settings key is set or its parameters are acquisition parameters with
    // an acquired actor whose spawn-settings key is set.
    bool IsValid() const override;
    // Before done: the spawning specification. Done: the acquired actor, null when the
    // parameters are not acquisition parameters.
    Object* GetTarget() const override;
    // Clears the spawning specification's back-pointer; when done, the acquired actor's too.
    void DetachTarget() override;
    // When done, the entry for the acquired actor's key; else the base's answer.
    SpawnSettings* GetSpawnSettings() const override;

    // Stores the value; 5 marks acquisition parameters acquired and links the
    // target (when there is one) back to this request.
    void SetProgress(int32_t value);
    int32_t GetProgress() const { return m_progress; }

private:
    // The spawning specification's resolved parameters when they are acquisition parameters.
    SpawnAbstractAcquisitionParams* GetAcquisitionParams() const;
    SpawningSpecification* GetAcquiredActor() const;

    int32_t m_progress = 0;
};
