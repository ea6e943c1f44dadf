#include "engine/statechart/gamestatechartregistration.h"

void GameStatechartRegistration::SetUpForAIEngine(AIEngineBase*) {}

void GameStatechartRegistration::GlobalUpdate(float) {}
