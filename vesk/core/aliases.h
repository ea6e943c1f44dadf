#pragma once
// Other names under which the player's code knows some of its types.

#include "vesk/system/fixedmath.h"
#include "vesk/system/scratcharena.h"

namespace Vesk {

using CoreRect = SRect;
using ScratchPool = ScratchArena;

} // namespace Vesk
