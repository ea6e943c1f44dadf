#pragma once
// The debug-key queue and its per-frame step. Typed characters and key codes are
// queued under the queue's lock; the step, first in the frame's housekeeping, takes
// them out and applies each character (upper-cased, with the Ctrl and Shift flags) to
// the debug-key table. Nothing fills the queue in this program, so the step finds it
// empty; tools and tests may push characters.

#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

class DebugKeyQueue {
public:
    DebugKeyQueue() = default;
    DebugKeyQueue(const DebugKeyQueue&) = delete;
    DebugKeyQueue& operator=(const DebugKeyQueue&) = delete;

    // Created by the application's init callback and kept to process exit.
    static DebugKeyQueue* Create();
    static void Destroy();
    static DebugKeyQueue* Get();

    void PushCharacter(uint32_t character);
    void PushKeyCode(uint32_t code);
    void SetCtrl(bool on) { m_ctrl = on ? 1 : 0; }
    void SetShift(bool on) { m_shift = on ? 1 : 0; }
    bool IsCtrl() const { return m_ctrl != 0; }
    bool IsShift() const { return m_shift != 0; }
    void SetRemapMode(bool on) { m_remapMode = on ? 1 : 0; }
    bool IsRemapMode() const { return m_remapMode != 0; }

    // Moves the queued characters out (key codes are dropped); the count moved.
    uint32_t TakeCharacters(SmallArray<uint32_t>* out);

private:
    Kestle::CriticalSection m_lock;
    SmallArray<uint32_t> m_characters;
    SmallArray<uint32_t> m_keyCodes;
    uint8_t m_ctrl = 0;
    uint8_t m_shift = 0;
    uint8_t m_remapMode = 0;
};

namespace DebugKeys {
// Once per frame: applies the queued characters.
void Step();
// One character with the modifier state (the table of the step).
void Apply(uint32_t character, bool ctrl, bool shift);
} // namespace DebugKeys
