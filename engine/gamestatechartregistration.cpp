#include "engine/gamestatechartregistration.h"

void GameStatechartRegistration::SetUpForAIEngine(AIEngineBase*) {}

void GameStatechartRegistration::GlobalUpdate(float) {}
