#include "engine/world/specspawning.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor SpawningSpecification::s_classDescriptor =
    Engine::DescribeClass<SpawningSpecification>("SpawningSpecification", Object::kClassID);

void SpawningSpecification::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
