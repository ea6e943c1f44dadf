#pragma once
// The spawn parameter records of a spawning specification: where to spawn
// (position families), what to spawn (entity families), which autonomous logic
// or reaction pack the actor gets, and the acquisition parameters that name an
// actor that already exists. The records are built only by the spawn
// parameters factory and its creators, on memory allocated as objects.

#include "engine/object/object.h"
#include "system/ai/spawnparamscreator.h"

#include <cstdint>

class SpawningSpecification;

class SpawnPositionStaticParams : public Object {
    KV_REFLECTED_CLASS(SpawnPositionStaticParams)
};

class SpawnPositionVolumeParams : public Object {
    KV_REFLECTED_CLASS(SpawnPositionVolumeParams)
};

class SpawnPositionBlobParams : public Object {
    KV_REFLECTED_CLASS(SpawnPositionBlobParams)

public:
    static constexpr int32_t kDefaultType = 3;
    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }

private:
    int32_t m_type = kDefaultType;
};

class SpawnPlayerParams : public Object {
    KV_REFLECTED_CLASS(SpawnPlayerParams)
};

class SpawnNPCParams : public Object {
    KV_REFLECTED_CLASS(SpawnNPCParams)
};

class SpawnObjectParams : public Object {
    KV_REFLECTED_CLASS(SpawnObjectParams)
};

class SpawnInventoryParams : public Object {
    KV_REFLECTED_CLASS(SpawnInventoryParams)
};

class SpawnAutonomousLogicParams : public Object {
    KV_REFLECTED_CLASS(SpawnAutonomousLogicParams)
};

class SpawnReactionPackParams : public Object {
    KV_REFLECTED_CLASS(SpawnReactionPackParams)
};

// Base of the parameters that acquire an existing actor instead of spawning one.
class SpawnAbstractAcquisitionParams : public Object {
    KV_REFLECTED_CLASS(SpawnAbstractAcquisitionParams)

public:
    // The acquired actor's record: not owned.
    SpawningSpecification* GetAcquiredActor() const { return m_acquiredActor; }
    void SetAcquiredActor(SpawningSpecification* actor) { m_acquiredActor = actor; }
    bool IsAcquired() const { return m_acquired != 0; }
    void SetAcquired(bool acquired) { m_acquired = acquired ? 1 : 0; }

private:
    SpawningSpecification* m_acquiredActor = nullptr;
    uint8_t m_acquired = 0;
};

// The game's creators: kinds 1-4 of the position family (static, volume, blob
// of type 3, blob of type 4) and of the entity family (player, NPC, object,
// inventory); null for other kinds.
class SpawnPositionParamsCreator : public SpawnParamsCreator {
public:
    Object* Create(int32_t kind, SpawnParamsFactory* factory) override;
};

class SpawnEntityParamsCreator : public SpawnParamsCreator {
public:
    Object* Create(int32_t kind, SpawnParamsFactory* factory) override;
};

namespace Engine {
// Registration list of the spawn parameter classes (parent before child).
void RegisterSpawnParamsClasses();
} // namespace Engine
