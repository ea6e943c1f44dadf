#pragma once
// Keyboard key codes (the system keyboard's scan-code numbering) that the pads read themselves.

#include <cstdint>

namespace KeyCode {
constexpr int32_t kEscape = 0x01;
constexpr int32_t kBackspace = 0x0E;
constexpr int32_t kTab = 0x0F;
constexpr int32_t kEnter = 0x1C;
constexpr int32_t kLeftAlt = 0x38;
constexpr int32_t kPadEnter = 0x9C;
constexpr int32_t kPause = 0xC5;
constexpr int32_t kUp = 0xC8;
constexpr int32_t kLeft = 0xCB;
constexpr int32_t kRight = 0xCD;
constexpr int32_t kDown = 0xD0;
} // namespace KeyCode
