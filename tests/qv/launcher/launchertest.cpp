#include "launchertest.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/gui2d/pngimage.h"

namespace LauncherTest {

namespace Gui = Platform::Gui2d;

namespace {
void FailUnscriptedBox(const Gui::MessageBoxScript::Record& record)
{
    ADD_FAILURE() << "unscripted message box: " << Gui::Utf16ToUtf8(record.caption) << ": "
                  << Gui::Utf16ToUtf8(record.text);
}
} // namespace

bool WritePng(const std::string& path, const Gui::Bitmap& bitmap)
{
    // The bitmap is premultiplied BGRA; the file holds straight RGBA.
    return Platform::Gui2d::WriteRgbaPng(path, bitmap.GetWidth(), bitmap.GetHeight(), [&](int32_t y, uint8_t* row) {
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.PixelAt(x, y);
            const uint8_t a = p[3];
            auto straight = [a](uint8_t c) { return a == 0 ? uint8_t(0) : uint8_t(std::min(255, (c * 255 + a / 2) / a)); };
            row[size_t(x) * 4 + 0] = straight(p[2]);
            row[size_t(x) * 4 + 1] = straight(p[1]);
            row[size_t(x) * 4 + 2] = straight(p[0]);
            row[size_t(x) * 4 + 3] = a;
        }
    });
}

bool ReadPng(const std::string& path, Gui::Bitmap& bitmap)
{
    std::unique_ptr<Gui::Bitmap> loaded = Gui::LoadImageFile(path);
    if (!loaded)
        return false;
    bitmap = *loaded;
    return true;
}

Gui::Bitmap MakeBitmap(const Picture& picture)
{
    Gui::Bitmap bitmap(picture.width, picture.height);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t value = x == 0 && picture.firstColumnBgra ? picture.firstColumnBgra : picture.bgra;
            std::memcpy(bitmap.PixelAt(x, y), &value, 4);
        }
    return bitmap;
}

uint32_t PixelAt(const Gui::Bitmap& bitmap, int32_t x, int32_t y)
{
    uint32_t value;
    std::memcpy(&value, bitmap.PixelAt(x, y), 4);
    return value;
}

void LauncherFixture::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char pattern[] = "/tmp/qvpagesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousFolder = cwd;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    script.unscripted = &FailUnscriptedBox;
    Gui::SetMessageBoxScript(&script);
    Clock() = 1000;
    Gui::SetTickSource(&ReadClock);
    ASSERT_TRUE(Gui::Startup());
    qv::launcher::InstallBusyFlag(&busy);
    qv::launcher::InstallRedrawCounter(&redraw);
}

void LauncherFixture::TearDown()
{
    qv::launcher::InstallBusyFlag(nullptr);
    qv::launcher::InstallRedrawCounter(nullptr);
    Gui::Shutdown();
    Gui::SetTickSource(nullptr);
    Gui::SetMessageBoxScript(nullptr);
    EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

std::string LauncherFixture::Path(const std::string& relative) const
{
    std::string full = folder + "/";
    for (char c : relative)
        full += c == '\\' ? '/' : c;
    return full;
}

void LauncherFixture::WriteFile(const std::string& relative, const std::string& bytes)
{
    const std::string full = Path(relative);
    for (size_t slash = full.find('/', folder.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0755);
    std::ofstream out(full, std::ios::binary);
    out << bytes;
}

void LauncherFixture::WritePicture(const std::string& relative, const Picture& picture)
{
    WriteFile(relative, "");
    ASSERT_TRUE(WritePng(Path(relative), MakeBitmap(picture)));
}

} // namespace LauncherTest
