#include "engine/world/spawnparams.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/memory/memallochelper.h"

#define KV_SPAWN_PARAMS_CLASS(Class, flags)                                                 \
    constinit ClassDescriptor Class::s_classDescriptor =                                    \
        Engine::DescribeClass<Class>(#Class, Object::kClassID, flags);                      \
    void Class::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

KV_SPAWN_PARAMS_CLASS(SpawnPositionStaticParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnPositionVolumeParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnPositionBlobParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnPlayerParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnNPCParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnObjectParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnInventoryParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnAutonomousLogicParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnReactionPackParams, 0)
KV_SPAWN_PARAMS_CLASS(SpawnAbstractAcquisitionParams, ClassDescriptor::kAbstract)

#undef KV_SPAWN_PARAMS_CLASS

Object* SpawnPositionParamsCreator::Create(int32_t kind, SpawnParamsFactory*) {
    using System::Memory::NewObject;
    switch (kind) {
    case 1:
        return NewObject<SpawnPositionStaticParams>(nullptr);
    case 2:
        return NewObject<SpawnPositionVolumeParams>(nullptr);
    case 3:
        return NewObject<SpawnPositionBlobParams>(nullptr);
    case 4: {
        SpawnPositionBlobParams* params = NewObject<SpawnPositionBlobParams>(nullptr);
        if (params)
            params->SetType(4);
        return params;
    }
    default:
        return nullptr;
    }
}

Object* SpawnEntityParamsCreator::Create(int32_t kind, SpawnParamsFactory*) {
    using System::Memory::NewObject;
    switch (kind) {
    case 1:
        return NewObject<SpawnPlayerParams>(nullptr);
    case 2:
        return NewObject<SpawnNPCParams>(nullptr);
    case 3:
        return NewObject<SpawnObjectParams>(nullptr);
    case 4:
        return NewObject<SpawnInventoryParams>(nullptr);
    default:
        return nullptr;
    }
}

namespace Engine {

void RegisterSpawnParamsClasses() {
    SpawnPositionStaticParams::RegisterClass();
    SpawnPositionVolumeParams::RegisterClass();
    SpawnPositionBlobParams::RegisterClass();
    SpawnPlayerParams::RegisterClass();
    SpawnNPCParams::RegisterClass();
    SpawnObjectParams::RegisterClass();
    SpawnInventoryParams::RegisterClass();
    SpawnAutonomousLogicParams::RegisterClass();
    SpawnReactionPackParams::RegisterClass();
    SpawnAbstractAcquisitionParams::RegisterClass();
}

} // namespace Engine
