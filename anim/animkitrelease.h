#pragma once
// The animation kit-release flag: set, with the engine frame index, when an animation
// kit entry is released; cleared by the first action-manager update of a later frame.

#include <atomic>
#include <cstdint>

namespace Anim {

class AnimKitRelease {
public:
    static void Set(int32_t frame) {
        s_frame.store(frame, std::memory_order_relaxed);
        s_flag.store(1, std::memory_order_relaxed);
    }
    static bool IsSet() { return s_flag.load(std::memory_order_relaxed) != 0; }
    static int32_t GetFrame() { return s_frame.load(std::memory_order_relaxed); }
    // Clears the flag when it was set in a frame before currentFrame.
    static void ClearIfOlder(int32_t currentFrame) {
        if (IsSet() && GetFrame() < currentFrame)
            s_flag.store(0, std::memory_order_relaxed);
    }
    static void Reset() { s_flag.store(0, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint8_t> s_flag{0};
    static inline std::atomic<int32_t> s_frame{0};
};

} // namespace Anim
