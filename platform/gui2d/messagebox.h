#pragma once
// Message boxes: SDL's modal boxes in production; a scripted answer queue in tests.

#include "platform/gui2d/gui2d.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Platform::Gui2d {

// Buttons (low bits) and icons of a box.
namespace BoxFlag {
constexpr uint32_t Ok = 0x0;
constexpr uint32_t OkCancel = 0x1;
constexpr uint32_t YesNoCancel = 0x3;
constexpr uint32_t YesNo = 0x4;
constexpr uint32_t ButtonMask = 0xF;
constexpr uint32_t IconError = 0x10;
constexpr uint32_t IconQuestion = 0x20;
constexpr uint32_t IconWarning = 0x30;
constexpr uint32_t IconInformation = 0x40;
} // namespace BoxFlag

// The button the user chose.
namespace BoxAnswer {
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Yes = 6;
constexpr int32_t No = 7;
} // namespace BoxAnswer

// A test's script: every box takes the next answer and is recorded. A box shown
// while the queue is empty calls unscripted (which fails the test) and answers as
// if the user chose the choice that changes nothing.
struct MessageBoxScript {
    struct Record {
        std::u16string text;
        std::u16string caption;
        uint32_t flags;
    };
    std::deque<int32_t> answers;
    std::vector<Record> shown;
    void (*unscripted)(const Record& record) = nullptr;
};
// Installs a script (null removes it); returns the one it replaces. Not owned.
MessageBoxScript* SetMessageBoxScript(MessageBoxScript* script);

// Shows a modal box over the owner (0 for none) and returns a BoxAnswer. A box that
// cannot be shown logs caption and text at ERROR and answers Ok for a single button,
// otherwise Cancel (or No without a Cancel button).
int32_t ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& caption, uint32_t flags);
// 8-bit texts are Latin-1.
int32_t ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags);
// The answer that changes nothing for the buttons of these flags.
int32_t NeutralAnswer(uint32_t flags);

} // namespace Platform::Gui2d
