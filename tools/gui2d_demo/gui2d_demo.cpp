// gui2d_demo [--frames N] [image.png]: opens a window with an edit field, a line of
// text and an image, runs the message loop for N frames (until closed without
// --frames) and checks that the picture came out. Exit code 0 when it did.

#include "platform/gui2d/font.h"
#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/pngimage.h"
#include "platform/gui2d/windowmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Platform::Gui2d;

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 240;

struct Demo {
    std::unique_ptr<Font> font;
    std::unique_ptr<Bitmap> image;
    WindowHandle edit = 0;
    int32_t changes = 0;
};
Demo* gDemo = nullptr;

void PrintLog(void*, LogLevel level, const char* text) {
    static const char* const kNames[] = {"ERROR", "WARN", "INFO", "DEBUG"};
    std::fprintf(stderr, "%s %s\n", kNames[int(level)], text);
}

intptr_t DemoProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case Msg::Destroy: PostQuitMessage(0); return 0;
    case Msg::Command:
        if ((wParam >> 16) == kEditChange)
            ++gDemo->changes;
        if ((wParam & 0xFFFF) == kIdOk)
            std::printf("gui2d_demo: Enter pressed\n");
        return 0;
    case Msg::CtlColorEdit: {
        DeviceContext* dc = reinterpret_cast<DeviceContext*>(wParam);
        dc->SetTextColor(MakeColor(20, 20, 60));
        dc->SetBackgroundMode(BackgroundMode::Transparent);
        return 0;
    }
    case Msg::Paint: {
        PaintInfo info;
        DeviceContext* dc = BeginPaint(window, &info);
        FillRect(*dc, Rect{0, 0, kWidth, kHeight}, Brush::Solid(230, 236, 245));
        if (gDemo->image) {
            DeviceContext source(gDemo->image.get());
            AlphaBlend(*dc, 16, 16, gDemo->image->GetWidth(), gDemo->image->GetHeight(), source, 0, 0,
                       gDemo->image->GetWidth(), gDemo->image->GetHeight(), BlendFunction{255, true});
        }
        if (gDemo->font) {
            dc->SelectFont(gDemo->font.get());
            dc->SetTextColor(MakeColor(40, 40, 40));
            dc->SetBackgroundMode(BackgroundMode::Transparent);
            const std::u16string text = u"Type your name and press Enter:";
            TextOut(*dc, 120, 24, text.data(), text.size());
        }
        EndPaint(window, &info);
        return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

#if defined(KV_ASAN)
// fontconfig loses a few blocks while it parses its configuration; not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    int frames = -1;
    const char* imagePath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
            imagePath = argv[i];
    }
    SetLogCallback(&PrintLog, nullptr);
    if (!Startup())
        return 1;
    Demo demo;
    gDemo = &demo;
    demo.font = Font::Create(FontRequest{"Verdana", 13, 700});
    if (imagePath)
        demo.image = LoadImageFile(imagePath);
    RegisterWindowClass(WindowClass{"DemoWindow", &DemoProc});
    const WindowHandle main = CreateWindow("DemoWindow", u"gui2d demo", Style::Popup | Style::ClipChildren,
                                           ExStyle::ControlParent, 100, 100, kWidth, kHeight, 0);
    demo.edit = CreateWindow(kEditClassName, u"", Style::Child | Style::TabStop | Style::EditAutoHScroll, 0, 120, 48,
                             240, 20, main);
    if (!main || !demo.edit)
        return 1;
    SendMessage(demo.edit, Msg::SetFont, reinterpret_cast<uint64_t>(demo.font.get()), 1);
    SetWindowText(demo.edit, u"Player");
    ShowWindow(demo.edit, ShowCommand::Show);
    ShowWindow(main, ShowCommand::Show);
    SetFocus(demo.edit);
    int exitCode = 0;
    for (int frame = 0; frames < 0 || frame < frames; ++frame) {
        Message message;
        bool quit = false;
        while (PeekMessage(&message)) {
            if (message.message == Msg::Quit) {
                quit = true;
                exitCode = int(message.wParam);
                break;
            }
            if (!IsDialogMessage(main, message)) {
                TranslateMessage(message);
                DispatchMessage(message);
            }
        }
        if (quit)
            break;
        Sleep(16);
    }
    // The picture must hold the background, the image and the edit field.
    Bitmap pixels;
    const bool drawn = IsWindow(main) && ReadWindowPixels(main, &pixels) && pixels.GetWidth() == kWidth &&
                       pixels.PixelAt(kWidth - 2, kHeight - 2)[0] == 245 && pixels.PixelAt(355, 65)[0] == 255;
    std::printf("gui2d_demo: %s, edit text \"%s\", %d change(s)\n", drawn ? "drawn" : "NOT drawn",
                Utf16ToUtf8(GetWindowText(demo.edit)).c_str(), demo.changes);
    if (IsWindow(main))
        DestroyWindow(main);
    demo.font.reset();
    Shutdown();
    return drawn ? exitCode : 2;
}
