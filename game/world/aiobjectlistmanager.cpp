#include "game/world/aiobjectlistmanager.h"

void AIObjectListManager::SetUpForAIEngine(AIEngineBase*) {}

void AIObjectListManager::GlobalUpdate(float) {}
