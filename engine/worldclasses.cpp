#include "engine/worldclasses.h"

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/hierarchy.h"

namespace Engine {

void RegisterWorldClasses() {
    Entity::RegisterClass();
    Component::RegisterClass();
    Hierarchy::RegisterClass();
}

} // namespace Engine
