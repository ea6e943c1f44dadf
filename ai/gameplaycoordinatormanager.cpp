#include "ai/gameplaycoordinatormanager.h"

void GameplayCoordinatorManager::SetUpForAIEngine(AIEngineBase*) {}

void GameplayCoordinatorManager::GlobalUpdate(float) {}

bool GameplayCoordinatorManager::QueryAIUpdateFirst() { return true; }

bool GameplayCoordinatorManager::QueryAIUpdateSecond() { return true; }
