#pragma once
// In-memory host services for the player's tests. Two groups of slots grow here:
// the streams that loads by URL open, and the font library and external images.

#include "vesk/veskhostservices.h"

namespace VeskTest {

class MemoryHostServices : public Vesk::VeskHostServices {
public:
    // ---- data and image streams (loads by URL) ----



    // ---- font library and external images ----


};

} // namespace VeskTest
