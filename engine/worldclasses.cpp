#include "engine/worldclasses.h"

#include "engine/component.h"
#include "engine/entity.h"

namespace Engine {

void RegisterWorldClasses() {
    Entity::RegisterClass();
    Component::RegisterClass();
}

} // namespace Engine
