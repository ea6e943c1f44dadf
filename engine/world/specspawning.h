#pragma once
// Describes one actor to spawn: its spawn-settings key, the parameters resolved
// from the world's spawn settings, and the request that currently holds it.

#include "engine/object/object.h"

#include <cstdint>

class SpawnRequest;

class SpawningSpecification : public Object {
    KV_REFLECTED_CLASS(SpawningSpecification)

public:
    SpawningSpecification() = default;
    SpawningSpecification(const SpawningSpecification&) = delete;
    SpawningSpecification& operator=(const SpawningSpecification&) = delete;

    SpawnRequest* GetOwnerRequest() const { return m_ownerRequest; }
    void SetOwnerRequest(SpawnRequest* request) { m_ownerRequest = request; }
    // 0: no key.
    uint32_t GetSpawnSettingsKey() const { return m_spawnSettingsKey; }
    void SetSpawnSettingsKey(uint32_t key) { m_spawnSettingsKey = key; }
    // Null when none; owned by the world's spawn settings, not by the spawning specification.
    Object* GetResolvedParams() const { return m_resolvedParams; }
    void SetResolvedParams(Object* params) { m_resolvedParams = params; }

private:
    SpawnRequest* m_ownerRequest = nullptr;
    uint32_t m_spawnSettingsKey = 0;
    Object* m_resolvedParams = nullptr;
};
