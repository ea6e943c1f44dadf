#pragma once
// A controller read through its user index (0-3).

#include "app/input/pad.h"

class XInputPad : public Pad {
public:
    explicit XInputPad(uint32_t userIndex) : m_userIndex(userIndex) {}

    bool IsConnected() override { return true; }
    uint32_t GetUserIndex() const { return m_userIndex; }

private:
    uint32_t m_userIndex;
};
