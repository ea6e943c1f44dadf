#include "engine/physic/physicquerystep.h"

void PhysicQueryStep::SetUpForAIEngine(AIEngineBase*) {}
