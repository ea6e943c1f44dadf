#pragma once
// An effect that a pad runs once per frame while it reads its device.

#include <cstdint>

class Pad;

class PadEffect {
public:
    explicit PadEffect(Pad* pad) : m_pad(pad) {}
    virtual ~PadEffect() = default;
    virtual void Update() = 0;

    bool IsFinished() const { return m_finished != 0; }
    Pad* GetPad() const { return m_pad; }

protected:
    uint8_t m_finished = 0;
    Pad* m_pad;
};
