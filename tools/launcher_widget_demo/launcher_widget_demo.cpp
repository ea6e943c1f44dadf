// launcher_widget_demo [--frames N] [--golden file.png] [--write file.png]: shows the
// launcher's widget demo page in the main window and runs the frame loop (N frames,
// or until the window is closed). --golden compares the window's picture with a PNG
// (each channel within 2, at most 0.5 % of the pixels off); --write saves it.
// Exit code 0 when the run (and the comparison) succeeded.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <filesystem>
#include <string>

#include <png.h>

#include "demopage.h"
#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/pngimage.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/launcher/font.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/uistate.h"

namespace Gui = Platform::Gui2d;

namespace {

constexpr int kChannelTolerance = 2;
constexpr double kPixelShareTolerance = 0.005;
constexpr uint32_t kFrameMilliseconds = 33;

uint32_t gDemoClock = 1000;
uint32_t ReadDemoClock()
{
    return gDemoClock;
}

void PrintDemoLog(void*, Gui::LogLevel level, const char* text)
{
    if (level <= Gui::LogLevel::Warn)
        std::fprintf(stderr, "gui2d: %s\n", text);
}

bool SavePng(const std::string& path, const Gui::Bitmap& bitmap)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(bitmap.GetWidth()), uint32_t(bitmap.GetHeight()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::string row(size_t(bitmap.GetWidth()) * 3, '\0');
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.PixelAt(x, y);
            row[size_t(x) * 3 + 0] = char(p[2]);
            row[size_t(x) * 3 + 1] = char(p[1]);
            row[size_t(x) * 3 + 2] = char(p[0]);
        }
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Pixels off by more than the tolerance in any colour channel; -1 when the sizes differ.
long CountDifferentPixels(const Gui::Bitmap& a, const Gui::Bitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return -1;
    long off = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const uint8_t* p = a.PixelAt(x, y);
            const uint8_t* q = b.PixelAt(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > kChannelTolerance) {
                    ++off;
                    break;
                }
        }
    return off;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = -1;
    std::string golden;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--golden") == 0 && i + 1 < argc)
            golden = std::filesystem::absolute(argv[++i]).string();
        else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            output = std::filesystem::absolute(argv[++i]).string();
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--golden file.png] [--write file.png]\n", argv[0]);
            return 2;
        }
    }
    // The data files live in a folder of the run's own, which becomes the working folder.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("launcher_widget_demo_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    if (error || !LauncherDemo::WriteDemoData(folder.string())) {
        std::fprintf(stderr, "launcher_widget_demo: cannot write the data folder %s\n", folder.c_str());
        return 1;
    }
    std::filesystem::current_path(folder);

    Gui::SetLogCallback(&PrintDemoLog, nullptr);
    // Timed behaviour follows the frames, so every run paints the same pictures.
    if (frames >= 0)
        Gui::SetTickSource(&ReadDemoClock);
    if (!Gui::Startup()) {
        std::fprintf(stderr, "launcher_widget_demo: the 2D layer does not start\n");
        return 1;
    }
    qv::launcher::BusyFlag busy;
    qv::launcher::RedrawCounter redraw;
    qv::launcher::InstallBusyFlag(&busy);
    qv::launcher::InstallRedrawCounter(&redraw);
    int status = 0;
    {
        qv::launcher::Font defaultFont("Verdana", qv::launcher::Font::kBold, 13, "en");
        qv::launcher::InstallDefaultFont(&defaultFont);
        qv::launcher::PagedComponent window;
        LauncherDemo::DemoPage page;
        window.AddPage(&page);
        if (!window.SwitchToPage("DemoPage")) {
            std::fprintf(stderr, "launcher_widget_demo: no demo page\n");
            status = 1;
        }
        window.Show();
        window.Redraw();
        bool quit = false;
        for (int frame = 0; !quit && (frames < 0 || frame < frames); ++frame) {
            Gui::Message message;
            while (Gui::PeekMessage(&message)) {
                if (message.message == Gui::Msg::Quit) {
                    quit = true;
                    break;
                }
                if (Gui::IsDialogMessage(window.GetWindow(), message))
                    continue;
                Gui::TranslateMessage(message);
                Gui::DispatchMessage(message);
            }
            window.Tick();
            if (qv::launcher::IsBusy())
                Gui::SetCursor(Gui::CursorKind::Wait);
            if (qv::launcher::GetRedrawCount() > 0)
                window.Redraw();
            gDemoClock += kFrameMilliseconds;
            if (frames < 0)
                Gui::Sleep(kFrameMilliseconds);
        }
        window.Redraw();
        Gui::Bitmap picture;
        if (status == 0 && !Gui::ReadWindowPixels(window.GetWindow(), &picture)) {
            std::fprintf(stderr, "launcher_widget_demo: cannot read the window's picture\n");
            status = 1;
        }
        if (status == 0 && !output.empty() && !SavePng(output, picture)) {
            std::fprintf(stderr, "launcher_widget_demo: cannot write %s\n", output.c_str());
            status = 1;
        }
        if (status == 0 && !golden.empty()) {
            std::unique_ptr<Gui::Bitmap> expected = Gui::LoadImageFile(golden);
            const long off = expected ? CountDifferentPixels(picture, *expected) : -1;
            const long allowed = long(double(picture.GetWidth()) * picture.GetHeight() * kPixelShareTolerance);
            if (off < 0 || off > allowed) {
                std::fprintf(stderr, "launcher_widget_demo: picture differs from %s: %ld pixels off (%ld allowed)\n",
                             golden.c_str(), off, allowed);
                SavePng((folder.parent_path() / "launcher_widget_demo_actual.png").string(), picture);
                status = 1;
            } else {
                std::printf("launcher_widget_demo: matches %s (%ld pixels off)\n", golden.c_str(), off);
            }
        }
        qv::launcher::InstallDefaultFont(nullptr);
    }
    qv::launcher::InstallBusyFlag(nullptr);
    qv::launcher::InstallRedrawCounter(nullptr);
    Gui::Shutdown();
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder, error);
    return status;
}

// fontconfig loses a few blocks while it parses its configuration, once per process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
