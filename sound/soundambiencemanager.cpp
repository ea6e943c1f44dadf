#include "sound/soundambiencemanager.h"

void SoundAmbienceManager::SetUpForAIEngine(AIEngineBase*) {}

void SoundAmbienceManager::GlobalUpdate(float) {}
