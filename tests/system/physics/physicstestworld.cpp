#include "physicstestworld.h"

#include "engine/classmanager.h"
#include "engine/objectmodel.h"
#include "engine/physic/physicclasses.h"
#include "engine/worldclasses.h"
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
