#include "engine/world/worldclasses.h"

#include "engine/component/component.h"
#include "engine/world/entity.h"
#include "engine/world/entityalias.h"
#include "engine/world/entityaliascontext.h"
#include "engine/world/entityaliasselector.h"
#include "engine/world/hierarchy.h"
#include "engine/world/specspawning.h"
#include "engine/world/spawnparams.h"
#include "engine/world/world.h"

namespace Engine {

void RegisterWorldClasses() {
    Entity::RegisterClass();
    Component::RegisterClass();
    Hierarchy::RegisterClass();
    World::RegisterClass();
    SpawningSpecification::RegisterClass();
    EntityAliasSelector::RegisterClass();
    EntityAlias::RegisterClass();
    EntityAliasContext::RegisterClass();
    RegisterSpawnParamsClasses();
}

} // namespace Engine
