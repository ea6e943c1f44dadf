#include "platform/gui2d/editcontrol.h"

#include "platform/gui2d/font.h"
#include "platform/gui2d/gui2dstate.h"

#include <SDL.h>

#include <algorithm>

namespace Platform::Gui2d {

namespace {

// Space between the control's left edge and the text.
constexpr int32_t kTextMargin = 1;

EditControl* Edit(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record ? record->edit.get() : nullptr;
}

size_t SelectionStart(const EditControl& e) { return std::min(e.anchor, e.caret); }
size_t SelectionEnd(const EditControl& e) { return std::max(e.anchor, e.caret); }

std::u16string DisplayText(const EditControl& e) {
    if (e.passwordChar)
        return std::u16string(e.text.size(), e.passwordChar);
    return e.text;
}

int32_t TextWidth(const EditControl& e, size_t count) {
    if (!e.font || count == 0)
        return 0;
    const std::u16string shown = DisplayText(e);
    return e.font->GetTextExtent(shown.data(), std::min(count, shown.size())).x;
}

void Notify(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record && record->parent)
        SendMessage(record->parent, Msg::Command, uint64_t(record->id & 0xFFFF) | (uint64_t(kEditChange) << 16),
                    int64_t(window));
}

// Scrolls just enough that the caret stays in view.
void KeepCaretVisible(WindowHandle window, EditControl& e) {
    WindowRecord* record = FindWindowRecord(window);
    const int32_t width = std::max(1, record->width - 2 * kTextMargin);
    const int32_t caretX = TextWidth(e, e.caret);
    if (caretX - e.scroll >= width)
        e.scroll = caretX - width + 1;
    if (caretX < e.scroll)
        e.scroll = caretX;
    const int32_t total = TextWidth(e, e.text.size());
    e.scroll = std::max(0, std::min(e.scroll, std::max(0, total - width + 1)));
}

void Changed(WindowHandle window, EditControl& e, bool textChanged) {
    KeepCaretVisible(window, e);
    InvalidateRect(window, nullptr, false);
    if (textChanged)
        Notify(window);
}

// Replaces the selection by the text; typed input stops at the limit. False when
// nothing changed.
bool ReplaceSelection(EditControl& e, std::u16string insert, bool limited) {
    const size_t start = SelectionStart(e), end = SelectionEnd(e);
    if (limited && e.limit) {
        const size_t room = e.limit > e.text.size() - (end - start) ? e.limit - (e.text.size() - (end - start)) : 0;
        if (insert.size() > room) {
            insert.resize(room);
            // Never keep half of a surrogate pair.
            if (!insert.empty() && insert.back() >= 0xD800 && insert.back() < 0xDC00)
                insert.pop_back();
        }
        if (insert.empty() && start == end)
            return false;
    }
    if (insert.empty() && start == end)
        return false;
    e.text.replace(start, end - start, insert);
    e.caret = e.anchor = start + insert.size();
    return true;
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

size_t StepLeft(const EditControl& e, size_t at) {
    if (at == 0)
        return 0;
    --at;
    if (at > 0 && IsLowSurrogate(e.text[at]))
        --at;
    return at;
}

size_t StepRight(const EditControl& e, size_t at) {
    if (at >= e.text.size())
        return e.text.size();
    ++at;
    if (at < e.text.size() && IsLowSurrogate(e.text[at]))
        ++at;
    return at;
}

size_t IndexAt(WindowHandle window, const EditControl& e, int32_t x) {
    (void)window;
    const int32_t target = x - kTextMargin + e.scroll;
    size_t best = 0;
    for (size_t i = 0; i <= e.text.size(); i = StepRight(e, i)) {
        const int32_t here = TextWidth(e, i);
        const int32_t next = i < e.text.size() ? TextWidth(e, StepRight(e, i)) : here;
        best = i;
        if (target < (here + next) / 2 || i >= e.text.size())
            break;
    }
    return best;
}

void CopySelection(const EditControl& e) {
    if (e.passwordChar || e.anchor == e.caret)
        return;
    const size_t start = SelectionStart(e);
    SDL_SetClipboardText(Utf16ToUtf8(e.text.substr(start, SelectionEnd(e) - start)).c_str());
}

void Paste(WindowHandle window, EditControl& e) {
    char* clip = SDL_GetClipboardText();
    if (!clip)
        return;
    std::u16string text = Utf8ToUtf16(clip);
    SDL_free(clip);
    // A single-line field takes the first line only.
    const size_t lineEnd = text.find_first_of(u"\r\n");
    if (lineEnd != std::u16string::npos)
        text.resize(lineEnd);
    if (ReplaceSelection(e, text, true))
        Changed(window, e, true);
}

void OnKeyDown(WindowHandle window, EditControl& e, uint32_t key, int64_t flags) {
    const bool shift = flags & KeyFlag::Shift, control = flags & KeyFlag::Control;
    auto moveTo = [&](size_t to) {
        e.caret = to;
        if (!shift)
            e.anchor = to;
        Changed(window, e, false);
    };
    switch (key) {
    case Key::Left:
        if (!shift && e.anchor != e.caret)
            moveTo(SelectionStart(e));
        else
            moveTo(StepLeft(e, e.caret));
        break;
    case Key::Right:
        if (!shift && e.anchor != e.caret)
            moveTo(SelectionEnd(e));
        else
            moveTo(StepRight(e, e.caret));
        break;
    case Key::Home: moveTo(0); break;
    case Key::End: moveTo(e.text.size()); break;
    case Key::Backspace:
        if (e.anchor == e.caret)
            e.anchor = StepLeft(e, e.caret);
        if (ReplaceSelection(e, u"", false))
            Changed(window, e, true);
        break;
    case Key::Delete:
        if (shift && e.anchor != e.caret) { // Shift+Delete cuts
            CopySelection(e);
        } else if (e.anchor == e.caret) {
            e.anchor = StepRight(e, e.caret);
        }
        if (ReplaceSelection(e, u"", false))
            Changed(window, e, true);
        break;
    case 'A':
        if (control) {
            e.anchor = 0;
            e.caret = e.text.size();
            Changed(window, e, false);
        }
        break;
    case 'C':
        if (control)
            CopySelection(e);
        break;
    case 'X':
        if (control && !e.passwordChar && e.anchor != e.caret) {
            CopySelection(e);
            if (ReplaceSelection(e, u"", false))
                Changed(window, e, true);
        }
        break;
    case 'V':
        if (control)
            Paste(window, e);
        break;
    default: break;
    }
}

void OnChar(WindowHandle window, EditControl& e, uint64_t code) {
    // Control characters (Backspace, Tab, Enter, Escape, Ctrl+letter) are keys, not text.
    if (code < 0x20 || code == 0x7F || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return;
    std::u16string unit;
    if (code >= 0x10000) {
        unit.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
        unit.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
        unit.push_back(char16_t(code));
    }
    if (ReplaceSelection(e, unit, true))
        Changed(window, e, true);
}

void OnPaint(WindowHandle window, EditControl& e) {
    WindowRecord* record = FindWindowRecord(window);
    PaintInfo info;
    DeviceContext* dc = BeginPaint(window, &info);
    if (!dc)
        return;
    dc->SelectFont(e.font);
    dc->SetTextColor(0);
    dc->SetBackgroundColor(MakeColor(255, 255, 255));
    static const Brush kWhite = Brush::Solid(255, 255, 255);
    // The parent picks font, colours and the brush the background is painted with.
    const Brush* answer = nullptr;
    if (record->parent)
        answer = reinterpret_cast<const Brush*>(
            SendMessage(record->parent, Msg::CtlColorEdit, reinterpret_cast<uint64_t>(dc), int64_t(window)));
    record = FindWindowRecord(window);
    if (!record) // the callback destroyed the control
        return;
    const Brush* brush = answer ? answer : dc->GetBrush() ? dc->GetBrush() : &kWhite;
    FillRect(*dc, Rect{0, 0, record->width, record->height}, *brush);
    Font* font = dc->GetFont();
    if (font) {
        const std::u16string shown = DisplayText(e);
        const Rect clip{0, 0, record->width, record->height};
        dc->SetClipRect(&clip);
        const int32_t x = kTextMargin - e.scroll;
        const BackgroundMode mode = dc->GetBackgroundMode();
        font->TextOut(*dc, x, 0, shown.data(), shown.size());
        const bool focused = GetFocus() == window;
        if (focused && e.anchor != e.caret) {
            const size_t start = SelectionStart(e), end = SelectionEnd(e);
            const int32_t left = x + TextWidth(e, start), right = x + TextWidth(e, end);
            FillRect(*dc, Rect{left, 0, right, font->GetMetrics().height}, Brush::Solid(51, 153, 255));
            const uint32_t oldColor = dc->SetTextColor(MakeColor(255, 255, 255));
            dc->SetBackgroundMode(BackgroundMode::Transparent);
            const Rect selectionClip{std::max(0, left), 0, std::min(record->width, right), record->height};
            dc->SetClipRect(&selectionClip);
            font->TextOut(*dc, x, 0, shown.data(), shown.size());
            dc->SetClipRect(&clip);
            dc->SetTextColor(oldColor);
            dc->SetBackgroundMode(mode);
        }
        if (focused) {
            const int32_t caretX = x + TextWidth(e, e.caret);
            const uint32_t color = dc->GetTextColor();
            FillRect(*dc, Rect{caretX, 0, caretX + 1, font->GetMetrics().height},
                     Brush::Solid(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)));
        }
        dc->SetClipRect(nullptr);
    }
    EndPaint(window, &info);
}

} // namespace

intptr_t EditWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    EditControl* edit = Edit(window);
    if (!edit)
        return DefWindowProc(window, message, wParam, lParam);
    EditControl& e = *edit;
    switch (message) {
    case Msg::SetText: {
        // Not limited: only typing is.
        e.text = lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
        e.anchor = e.caret = 0;
        e.scroll = 0;
        Changed(window, e, true);
        return 1;
    }
    case Msg::GetTextLength: return intptr_t(e.text.size());
    case Msg::GetText: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const size_t n = std::min<size_t>(wParam - 1, e.text.size());
        char16_t* out = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(e.text.data(), n, out);
        out[n] = 0;
        return intptr_t(n);
    }
    case Msg::SetFont:
        e.font = reinterpret_cast<Font*>(wParam);
        KeepCaretVisible(window, e);
        if (lParam)
            InvalidateRect(window, nullptr, false);
        return 0;
    case Msg::EditSetSel: {
        const int64_t start = int64_t(wParam), end = lParam;
        if (start == -1 || int32_t(start) == -1) {
            e.anchor = e.caret;
        } else {
            e.anchor = std::min<size_t>(size_t(start), e.text.size());
            e.caret = end < 0 ? e.text.size() : std::min<size_t>(size_t(end), e.text.size());
        }
        Changed(window, e, false);
        return 0;
    }
    case Msg::EditGetSel:
        return intptr_t((SelectionStart(e) & 0xFFFF) | ((SelectionEnd(e) & 0xFFFF) << 16));
    case Msg::EditLimitText: e.limit = size_t(wParam); return 0;
    case Msg::EditSetPasswordChar:
        e.passwordChar = char16_t(wParam);
        Changed(window, e, false);
        return 0;
    case Msg::EditGetPasswordChar: return e.passwordChar;
    case Msg::GetDlgCode: return DlgCode::WantChars | DlgCode::WantArrows | DlgCode::HasSetSel;
    case Msg::KeyDown: OnKeyDown(window, e, uint32_t(wParam), lParam); return 0;
    case Msg::Char: OnChar(window, e, wParam); return 0;
    case Msg::Copy: CopySelection(e); return 0;
    case Msg::Cut:
        if (!e.passwordChar && e.anchor != e.caret) {
            CopySelection(e);
            if (ReplaceSelection(e, u"", false))
                Changed(window, e, true);
        }
        return 0;
    case Msg::Paste: Paste(window, e); return 0;
    case Msg::SetFocus:
    case Msg::KillFocus: InvalidateRect(window, nullptr, false); return 0;
    case Msg::LButtonDown: {
        if (GetFocus() != window)
            SetFocus(window);
        e.caret = IndexAt(window, e, PointParamX(lParam));
        if (!(wParam & MouseKey::Shift))
            e.anchor = e.caret;
        e.selecting = true;
        SetCapture(window);
        Changed(window, e, false);
        return 0;
    }
    case Msg::MouseMove:
        if (e.selecting && (wParam & MouseKey::Left)) {
            e.caret = IndexAt(window, e, PointParamX(lParam));
            Changed(window, e, false);
        }
        return 0;
    case Msg::LButtonUp:
        if (e.selecting) {
            e.selecting = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    case Msg::CaptureChanged: e.selecting = false; return 0;
    case Msg::Size: KeepCaretVisible(window, e); return 0;
    case Msg::Paint: OnPaint(window, e); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace Platform::Gui2d
