#include "game/profile/playerprogression.h"

void PlayerProgression::OnProgressionEvent(Object*, uint32_t, uint32_t) {}

void PlayerProgression::OnPlayerEntity(Entity*) {}
