#include "ai/navigationmeshupdate.h"

void NavigationMeshUpdate::GlobalUpdate(float) {}
