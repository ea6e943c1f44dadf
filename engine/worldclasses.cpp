#include "engine/worldclasses.h"

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/entityalias.h"
#include "engine/entityaliascontext.h"
#include "engine/entityaliasselector.h"
#include "engine/hierarchy.h"
#include "engine/specspawning.h"
#include "engine/spawnparams.h"
#include "engine/world.h"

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
