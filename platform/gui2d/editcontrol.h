#pragma once
// The layer's single-line edit control (class kEditClassName): caret, selection,
// clipboard, horizontal auto-scroll, typing limit, password character and a change
// notification to the parent for every edit. Reached only through messages.

#include "platform/gui2d/windowmanager.h"

#include <string>

namespace Platform::Gui2d {

class Font;

struct EditControl {
    std::u16string text;
    size_t anchor = 0; // selection runs from anchor to caret
    size_t caret = 0;
    size_t limit = 0;  // 0: no limit on typing
    char16_t passwordChar = 0;
    Font* font = nullptr;
    int32_t scroll = 0; // pixels of text scrolled out on the left
    bool selecting = false;
};

intptr_t EditWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

} // namespace Platform::Gui2d
