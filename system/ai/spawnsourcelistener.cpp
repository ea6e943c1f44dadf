#include "system/ai/spawnsourcelistener.h"

void SpawnSourceListener::OnRequestAdded(SpawnSource*, SpawnRequest*) {}

void SpawnSourceListener::OnRequestAddedSecondary(SpawnSource*, SpawnRequest*) {}

void SpawnSourceListener::OnRequestRemoved(SpawnSource*, SpawnRequest*) {}
