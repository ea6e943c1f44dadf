#pragma once
// Creates spawn parameter objects from a family and a kind: families 1
// (position) and 2 (entity) through the creators the game module installs,
// families 3 (autonomous logic) and 4 (reaction pack) itself. One instance at
// most, installed and removed by the game module with its singletons.

#include <cstdint>

class Object;
class SpawnParamsCreator;

class SpawnParamsFactory {
public:
    static constexpr int32_t kFamilyPosition = 1;
    static constexpr int32_t kFamilyEntity = 2;
    static constexpr int32_t kFamilyAutonomousLogic = 3;
    static constexpr int32_t kFamilyReactionPack = 4;

    // Takes both creators (entity first). The instance pointer ends null when the
    // factory cannot be allocated; the creators are then freed. An instance
    // installed before is uninstalled first.
    static void Install(SpawnParamsCreator* entityCreator, SpawnParamsCreator* positionCreator);
    // Frees the creators and the factory; the pointer ends null in every case.
    static void Uninstall();
    static SpawnParamsFactory* Get() { return s_instance; }

    // The new object, owned by the caller; null for unknown families or kinds,
    // a missing creator, or short memory. Families 3 and 4 ignore the kind.
    Object* Create(int32_t family, int32_t kind);

    SpawnParamsCreator* GetEntityCreator() const { return m_entityCreator; }
    SpawnParamsCreator* GetPositionCreator() const { return m_positionCreator; }

    SpawnParamsFactory(SpawnParamsCreator* entityCreator, SpawnParamsCreator* positionCreator)
        : m_entityCreator(entityCreator), m_positionCreator(positionCreator) {}
    ~SpawnParamsFactory() { ReleaseCreators(); }
    SpawnParamsFactory(const SpawnParamsFactory&) = delete;
    SpawnParamsFactory& operator=(const SpawnParamsFactory&) = delete;

private:
    void ReleaseCreators();

    static SpawnParamsFactory* s_instance;
    SpawnParamsCreator* m_entityCreator;
    SpawnParamsCreator* m_positionCreator;
};
