#pragma once
// Shared fixture of the launcher's page and widget tests: the 2D layer under SDL's
// dummy driver, a hand-driven clock, a scripted message box queue, the UI values
// installed as start-up installs them, and a temporary working folder that holds the
// launcher's data files (PNG pictures written by the test).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/surface.h"
#include "qv/launcher/uistate.h"

namespace LauncherTest {

inline uint32_t& Clock()
{
    static uint32_t tick = 1000;
    return tick;
}
inline uint32_t ReadClock()
{
    return Clock();
}

// A picture of one colour (B, G, R, A as stored, premultiplied), optionally with a
// different first column so clipping shows.
struct Picture {
    int32_t width;
    int32_t height;
    uint32_t bgra;
    uint32_t firstColumnBgra = 0;
};

// Writes a PNG of the bitmap's pixels (straight alpha recovered from premultiplied).
bool WritePng(const std::string& path, const Platform::Gui2d::Bitmap& bitmap);
bool ReadPng(const std::string& path, Platform::Gui2d::Bitmap& bitmap);
Platform::Gui2d::Bitmap MakeBitmap(const Picture& picture);

class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file under the working folder ('\' turned to '/', folders made).
    void WriteFile(const std::string& relative, const std::string& bytes);
    void WritePicture(const std::string& relative, const Picture& picture);
    std::string Path(const std::string& relative) const;

    std::string folder;
    std::string previousFolder;
    Platform::Gui2d::MessageBoxScript script;
    qv::launcher::BusyFlag busy;
    qv::launcher::RedrawCounter redraw;
};

uint32_t PixelAt(const Platform::Gui2d::Bitmap& bitmap, int32_t x, int32_t y);

} // namespace LauncherTest
