#include "physicstestworld.h"

#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/physic/physicclasses.h"
#include "engine/world/worldclasses.h"
#include "platform/physkit/threadmemory.h"
#include "system/math/lcgrandom.h"

void PhysicsTestWorld::SetUp() {
    ASSERT_TRUE(Engine::ObjectModel::StartUp());
    Engine::RegisterWorldClasses();
    Engine::RegisterPhysicClasses();
    ClassManager::Validate();
    ASSERT_TRUE(Math::CreateGlobalRandom());
    PhysKit::ThreadMemory::InitThread();
}

void PhysicsTestWorld::TearDown() {
    PhysKit::ThreadMemory::QuitThread();
    Math::DestroyGlobalRandom();
    Engine::ObjectModel::ShutDown();
}
