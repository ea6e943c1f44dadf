#pragma once
// The crowd herder's handling of its members' spawn requests: one
// CrowdSpawnRequest per spawning specification, linked both ways, done at once when the
// specification's resolved parameters name an actor already acquired. The
// herder owns the requests it creates.
//
// The game module also reaches one process-wide herder: created on the first
// sound manager update that asks for it, never destroyed by the game (tests
// destroy it explicitly). Its update steps are virtual so that other herders
// can take part in the same frame hooks.

#include "kestle/containers/smallarray.h"

#include <cstddef>
#include <cstdint>
#include <new>

class AIEngineBase;
class CrowdSpawnRequest;
class Entity;
class SpawnRequester;
class SpawningSpecification;
class World;

class CrowdHerder {
public:
    explicit CrowdHerder(World* world) : m_world(world) {}
    virtual ~CrowdHerder();
    CrowdHerder(const CrowdHerder&) = delete;
    CrowdHerder& operator=(const CrowdHerder&) = delete;

    // Null for a null specification or when memory is short.
    CrowdSpawnRequest* CreateRequest(SpawningSpecification* specification, SpawnRequester* requester);
    // Detaches the request from its targets and frees it; ignores requests it does not own.
    void DestroyRequest(CrowdSpawnRequest* request);

    const SmallArray<CrowdSpawnRequest*>& GetRequests() const { return m_requests; }

    // The process-wide herder, null until CreateSingleton. T must derive from
    // CrowdHerder and be constructible from a World pointer; storage is 16-byte aligned.
    static CrowdHerder* GetSingleton() { return SingletonSlot(); }
    template <typename T = CrowdHerder>
    static CrowdHerder* CreateSingleton();
    static void DestroySingleton();

    // AI engine creation: attaches the herder, then registers its update with the engine.
    virtual void AttachToAIEngine(AIEngineBase* engine);
    virtual void RegisterWithAIEngine(AIEngineBase* engine);
    // The AI global update calls the first before the navigation-mesh step and the second after it.
    virtual void GlobalUpdateBegin(float value);
    virtual void GlobalUpdateEnd(float value);
    // Once per AI update.
    virtual void UpdateStep1(float value);
    // Around the sound manager's update.
    virtual void SoundUpdateBegin();
    virtual void SoundUpdateEnd();

    // Per-entity record: the value the herder keeps for a crowd character.
    // Returns false when memory is short.
    bool SetEntityValue(const Entity* entity, float value);
    void RemoveEntityRecord(const Entity* entity);
    // False when the herder has no record for the entity.
    bool FindEntityValue(const Entity* entity, float* value) const;

private:
    struct EntityRecord {
        const Entity* entity;
        float value;
    };

    static CrowdHerder*& SingletonSlot();
    int32_t IndexOfRecord(const Entity* entity) const;

    World* m_world;
    SmallArray<CrowdSpawnRequest*> m_requests;
    SmallArray<EntityRecord> m_records;
};

constexpr size_t kCrowdHerderSingletonAlignment = 16;

template <typename T>
CrowdHerder* CrowdHerder::CreateSingleton() {
    CrowdHerder*& slot = SingletonSlot();
    if (slot)
        return slot;
    static_assert(alignof(T) <= kCrowdHerderSingletonAlignment);
    void* storage = ::operator new(sizeof(T), std::align_val_t{kCrowdHerderSingletonAlignment}, std::nothrow);
    if (!storage)
        return nullptr;
    slot = new (storage) T(nullptr);
    return slot;
}
