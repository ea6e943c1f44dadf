#include "curvetestworld.h"

#include "anim/actioncomponent.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/world/worldclasses.h"
#include "system/curves/splineclasses.h"

void CurveTestWorld::SetUp() {
    ASSERT_TRUE(Engine::ObjectModel::StartUp());
    Engine::RegisterWorldClasses();
    Animation::RegisterActionClasses();
    Splines::RegisterClasses();
    ClassManager::Validate();
}

void CurveTestWorld::TearDown() { Engine::ObjectModel::ShutDown(); }
