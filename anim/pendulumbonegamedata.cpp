#include "anim/pendulumbonegamedata.h"

#include <new>

PendulumBoneGameData* PendulumBoneGameData::Create() { return new (std::nothrow) PendulumBoneGameData(); }

void PendulumBoneGameData::Destroy(PendulumBoneGameData* data) { delete data; }
