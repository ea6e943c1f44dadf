#pragma once
// The system mouse settings the input manager reads.

#include <cstdint>

class Mouse {
public:
    static constexpr int32_t kDefaultSpeed = 10;

    // The system pointer speed (1-20); 10 without a mouse or an answer.
    static int32_t GetSpeed();
    // Stores whether the primary and secondary buttons are exchanged.
    static void ReadSwapState();
    // The stored swap state (0 until ReadSwapState).
    static bool AreButtonsSwapped();
    static void SetButtonsSwapped(bool swapped);
};
