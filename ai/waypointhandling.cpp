#include "ai/waypointhandling.h"

void WayPointHandling::HandleWayPoint(Object*) {}
