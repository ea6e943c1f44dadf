#include "platform/gui2d/editcontrol.h"

#include "platform/gui2d/font.h"
#include "platform/gui2d/gui2dstate.h"
#include "platform/gui2d/gui2dtest.h"

#include <memory>

namespace {

using namespace Platform::Gui2d;
using namespace Gui2dTest;

// The parent's answer to the colour callback: its brush and text colour.
struct ParentLook {
    Brush brush = Brush::Solid(0, 0, 0);
    uint32_t textColor = MakeColor(255, 255, 255);
    int colourCalls = 0;
};
ParentLook* gLook = nullptr;

intptr_t ParentProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (message == Msg::CtlColorEdit) {
        DeviceContext* dc = reinterpret_cast<DeviceContext*>(wParam);
        dc->SetBackgroundMode(BackgroundMode::Transparent);
        dc->SetTextColor(gLook->textColor);
        dc->SelectBrush(&gLook->brush);
        ++gLook->colourCalls;
        Trace().push_back(Recorded{window, message, wParam, lParam});
        return 0;
    }
    return RecordingProc(window, message, wParam, lParam);
}

// The subclassing the pages do: count paints and pass everything on.
WindowProc gEditProc = nullptr;
int gPaintsSeen = 0;
intptr_t SubclassProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (message == Msg::Paint) {
        ++gPaintsSeen;
        Trace().push_back(Recorded{window, message, wParam, lParam});
    }
    return CallWindowProc(gEditProc, window, message, wParam, lParam);
}

class Gui2dEdit : public Gui2dFixture {
protected:
    void SetUp() override {
        Gui2dFixture::SetUp();
        Trace().clear();
        gLook = &look;
        gPaintsSeen = 0;
        font = Font::Create(FontRequest{"Arial", 14, 400});
        ASSERT_TRUE(font);
        ASSERT_TRUE(RegisterWindowClass(WindowClass{"Page", &ParentProc}));
        top = CreateWindow("Page", u"main", Style::Popup | Style::Visible, ExStyle::ControlParent, 0, 0, 300, 200, 0);
        name = MakeEdit(10, false);
        password = MakeEdit(40, true);
        ASSERT_TRUE(top && name && password);
        Pump();
        SetFocus(name);
        Pump();
        Trace().clear();
    }
    void TearDown() override {
        Gui2dFixture::TearDown();
        font.reset();
        gLook = nullptr;
    }
    WindowHandle MakeEdit(int32_t y, bool isPassword) {
        const WindowHandle edit = CreateWindow(kEditClassName, u"editbox",
                                               Style::Child | Style::Visible | Style::TabStop | Style::EditAutoHScroll,
                                               0, 10, y, 120, 16, top);
        gEditProc = SetWindowProc(edit, &SubclassProc);
        SendMessage(edit, Msg::SetFont, reinterpret_cast<uint64_t>(font.get()), 1);
        if (isPassword)
            SendMessage(edit, Msg::EditSetPasswordChar, 0x2022, 0);
        return edit;
    }
    size_t Changes(WindowHandle edit) {
        size_t n = 0;
        for (const Recorded& r : TraceOf(Msg::Command))
            n += r.lParam == int64_t(edit) && (r.wParam >> 16) == kEditChange;
        return n;
    }

    ParentLook look;
    std::unique_ptr<Font> font;
    WindowHandle top = 0, name = 0, password = 0;
};

TEST_F(Gui2dEdit, TypedTextArrivesWithOneChangePerEdit) {
    TypeEach(top, "Ann");
    Type(top, "ë"); // one text event, one code point
    Pump();
    EXPECT_EQ(GetWindowText(name), u"Annë");
    EXPECT_EQ(Changes(name), 4u);
    Key(top, SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(GetWindowText(name), u"Ann");
    EXPECT_EQ(Changes(name), 5u);
    // A key that changes nothing notifies nobody.
    Key(top, SDLK_HOME);
    Key(top, SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(Changes(name), 5u);
    // Set-text notifies too.
    SetWindowText(name, u"Bo");
    EXPECT_EQ(Changes(name), 6u);
}

TEST_F(Gui2dEdit, TypingStopsAtTheLimitButSetTextDoesNot) {
    SendMessage(name, Msg::EditLimitText, 15, 0);
    SetWindowText(name, u"");
    Trace().clear();
    TypeEach(top, "abcdefghijklmnop"); // 16 characters
    Pump();
    EXPECT_EQ(GetWindowText(name), u"abcdefghijklmno");
    EXPECT_EQ(Changes(name), 15u);
    const std::u16string forty(40, u'x');
    SetWindowText(name, forty);
    EXPECT_EQ(GetWindowText(name), forty);
    // Typing over a selection may replace within the limit.
    SetWindowText(name, u"abcdefghijklmno");
    SendMessage(name, Msg::EditSetSel, 0, 1);
    Type(top, "Z");
    Pump();
    EXPECT_EQ(GetWindowText(name), u"Zbcdefghijklmno");
}

TEST_F(Gui2dEdit, PasswordFieldsShowTheCharacterAndKeepTheClipboardOut) {
    SetFocus(password);
    SetWindowText(password, u"");
    TypeEach(top, "secret");
    Pump();
    EXPECT_EQ(GetWindowText(password), u"secret");
    EXPECT_EQ(SendMessage(password, Msg::EditGetPasswordChar, 0, 0), 0x2022);
    SDL_SetClipboardText("before");
    Key(top, SDLK_a, KMOD_CTRL);
    Key(top, SDLK_c, KMOD_CTRL);
    Key(top, SDLK_x, KMOD_CTRL);
    Pump();
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "before");
    SDL_free(clip);
    EXPECT_EQ(GetWindowText(password), u"secret");
    // What is drawn is bullets: the picture does not change with the letters.
    SetWindowText(password, u"secret");
    UpdateWindow(password);
    Bitmap first;
    ASSERT_TRUE(ReadWindowPixels(top, &first));
    SetWindowText(password, u"public");
    UpdateWindow(password);
    Bitmap second;
    ASSERT_TRUE(ReadWindowPixels(top, &second));
    const size_t bytes = size_t(first.GetWidth()) * size_t(first.GetHeight()) * 4;
    EXPECT_EQ(std::memcmp(first.GetBits(), second.GetBits(), bytes), 0);
    // Switching the character off shows the text itself.
    SendMessage(password, Msg::EditSetPasswordChar, 0, 0);
    UpdateWindow(password);
    ASSERT_TRUE(ReadWindowPixels(top, &second));
    EXPECT_NE(std::memcmp(first.GetBits(), second.GetBits(), bytes), 0);
}

TEST_F(Gui2dEdit, SelectionAndDeletionKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<SDL_Keycode, uint16_t>> keys;
        const char* typed; // after the keys
        std::u16string expected;
    } cases[] = {
        {"end then backspace", {{SDLK_END, 0}, {SDLK_BACKSPACE, 0}}, "", u"hell"},
        {"home then delete", {{SDLK_HOME, 0}, {SDLK_DELETE, 0}}, "", u"ello"},
        {"home, right, type", {{SDLK_HOME, 0}, {SDLK_RIGHT, 0}}, "X", u"hXello"},
        {"shift+left selects", {{SDLK_END, 0}, {SDLK_LEFT, KMOD_SHIFT}, {SDLK_LEFT, KMOD_SHIFT}}, "p!", u"help!"},
        {"shift+home then delete", {{SDLK_END, 0}, {SDLK_LEFT, 0}, {SDLK_HOME, KMOD_SHIFT}, {SDLK_DELETE, 0}}, "", u"o"},
        {"select all replaces", {{SDLK_a, KMOD_CTRL}}, "Z", u"Z"},
        {"left collapses a selection", {{SDLK_a, KMOD_CTRL}, {SDLK_LEFT, 0}}, "<", u"<hello"},
        {"ctrl+letters are not text", {{SDLK_END, 0}}, "", u"hello"},
        {"cut and paste", {{SDLK_HOME, 0}, {SDLK_RIGHT, KMOD_SHIFT}, {SDLK_x, KMOD_CTRL}, {SDLK_END, 0}, {SDLK_v, KMOD_CTRL}},
         "", u"elloh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowText(name, u"hello");
        for (auto [key, mod] : c.keys)
            Key(top, key, mod);
        TypeEach(top, c.typed);
        Pump();
        EXPECT_EQ(GetWindowText(name), c.expected);
    }
}

TEST_F(Gui2dEdit, TabAndShiftTabMoveTheFocusAndEnterIsCommandOne) {
    SetWindowText(password, u"pw");
    Trace().clear();
    Key(top, SDLK_TAB);
    Pump(top);
    EXPECT_EQ(GetFocus(), password);
    // Tabbing in selects the whole text.
    EXPECT_EQ(SendMessage(password, Msg::EditGetSel, 0, 0), intptr_t(0 | (2 << 16)));
    Key(top, SDLK_TAB, KMOD_SHIFT);
    Pump(top);
    EXPECT_EQ(GetFocus(), name);
    Key(top, SDLK_TAB, KMOD_SHIFT); // wraps
    Pump(top);
    EXPECT_EQ(GetFocus(), password);
    Trace().clear();
    Key(top, SDLK_RETURN);
    Pump(top);
    const auto commands = TraceOf(Msg::Command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].window, top);
    EXPECT_EQ(commands[0].wParam, uint64_t(kIdOk));
    EXPECT_EQ(GetWindowText(password), u"pw"); // Enter typed nothing
    // A hidden field is skipped.
    ShowWindow(name, ShowCommand::Hide);
    Key(top, SDLK_TAB);
    Pump(top);
    EXPECT_EQ(GetFocus(), password);
}

TEST_F(Gui2dEdit, TheParentsColourCallbackComesBeforeEveryPaintAndItsBrushIsPainted) {
    // A striped pattern standing for the part of a page image under the field.
    Bitmap stripes(4, 1);
    for (int32_t x = 0; x < 4; ++x) {
        uint8_t* p = stripes.PixelAt(x, 0);
        p[0] = p[1] = p[2] = uint8_t(x < 2 ? 40 : 200);
        p[3] = 255;
    }
    look.brush = Brush::Pattern(stripes);
    Trace().clear();
    gPaintsSeen = 0;
    InvalidateRect(name, nullptr, false);
    UpdateWindow(name);
    Type(top, "W");
    Pump();
    std::vector<uint32_t> order;
    for (const Recorded& r : Trace())
        if ((r.message == Msg::Paint && r.window == name) || (r.message == Msg::CtlColorEdit && r.lParam == int64_t(name)))
            order.push_back(r.message);
    const std::vector<uint32_t> expected = {Msg::Paint, Msg::CtlColorEdit, Msg::Paint, Msg::CtlColorEdit};
    EXPECT_EQ(order, expected);
    Bitmap pixels;
    ASSERT_TRUE(ReadWindowPixels(top, &pixels));
    // Far right of the field, past the text: the brush shows through.
    EXPECT_EQ(pixels.PixelAt(10 + 116, 10 + 8)[0], 40);
    EXPECT_EQ(pixels.PixelAt(10 + 118, 10 + 8)[0], 200);
    // The text is drawn in the parent's colour (white) somewhere in the field.
    int white = 0;
    for (int32_t x = 10; x < 40; ++x)
        for (int32_t y = 10; y < 26; ++y)
            white += pixels.PixelAt(x, y)[2] == 255;
    EXPECT_GT(white, 0);
}

TEST_F(Gui2dEdit, LongTextScrollsToKeepTheCaretInView) {
    SetWindowText(name, u"");
    TypeEach(top, "abcdefghijklmnopqrstuvwxyz0123456789");
    Pump();
    WindowRecord* record = FindWindowRecord(name);
    ASSERT_TRUE(record && record->edit);
    EXPECT_GT(record->edit->scroll, 0);
    Key(top, SDLK_HOME);
    Pump();
    EXPECT_EQ(record->edit->scroll, 0);
    // A click near the left edge puts the caret at the start of the text.
    Mouse(top, SDL_MOUSEBUTTONDOWN, 11, 15);
    Mouse(top, SDL_MOUSEBUTTONUP, 11, 15);
    Pump();
    EXPECT_EQ(record->edit->caret, 0u);
    EXPECT_EQ(GetCapture(), 0u);
}

} // namespace
