#include "game/world/gamestatus.h"

void GameStatus::SetUpForAIEngine(AIEngineBase*) {}

void GameStatus::GlobalUpdate(float) {}
