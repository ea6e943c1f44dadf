#include "anim/skeletoncomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor SkeletonComponent::s_classDescriptor =
    Engine::DescribeClass<SkeletonComponent>("SkeletonComponent", Component::kClassID);

void SkeletonComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void SkeletonComponent::Update(bool) {}
