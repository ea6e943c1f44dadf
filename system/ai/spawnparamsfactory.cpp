#include "system/ai/spawnparamsfactory.h"

#include "engine/world/spawnparams.h"
#include "kestle/memory/memallochelper.h"
#include "system/ai/spawnparamscreator.h"

SpawnParamsFactory* SpawnParamsFactory::s_instance = nullptr;

void SpawnParamsFactory::Install(SpawnParamsCreator* entityCreator, SpawnParamsCreator* positionCreator) {
    // A second install would leak the first factory and its creators.
    Uninstall();
    s_instance = System::Memory::NewObject<SpawnParamsFactory>(nullptr, entityCreator, positionCreator);
    if (!s_instance) {
        System::Memory::DeleteObject(entityCreator);
        System::Memory::DeleteObject(positionCreator);
    }
}

void SpawnParamsFactory::Uninstall() {
    System::Memory::DeleteObject(s_instance);
    s_instance = nullptr;
}

void SpawnParamsFactory::ReleaseCreators() {
    System::Memory::DeleteObject(m_entityCreator);
    m_entityCreator = nullptr;
    System::Memory::DeleteObject(m_positionCreator);
    m_positionCreator = nullptr;
}

Object* SpawnParamsFactory::Create(int32_t family, int32_t kind) {
    switch (family) {
    case kFamilyPosition:
        return m_positionCreator ? m_positionCreator->Create(kind, this) : nullptr;
    case kFamilyEntity:
        return m_entityCreator ? m_entityCreator->Create(kind, this) : nullptr;
    case kFamilyAutonomousLogic:
        return System::Memory::NewObject<SpawnAutonomousLogicParams>(nullptr);
    case kFamilyReactionPack:
        return System::Memory::NewObject<SpawnReactionPackParams>(nullptr);
    default:
        return nullptr;
    }
}
