#pragma once
// Handles on a movie's display objects; they follow the player handle's conventions
// and share its lock.

namespace Vesk {

class VeskPlayer;
class VeskDisplayObject;

} // namespace Vesk
