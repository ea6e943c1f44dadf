#include "engine/specspawning.h"

#include "engine/classfactory.h"
#include "engine/classmanager.h"

constinit ClassDescriptor SpawningSpecification::s_classDescriptor =
    Engine::DescribeClass<SpawningSpecification>("SpawningSpecification", Object::kClassID);

void SpawningSpecification::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
