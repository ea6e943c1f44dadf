#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launchertest.h"
#include "qv/common/commandline.h"
#include "qv/launcher/component.h"
#include "qv/launcher/connectionerror.h"
#include "qv/launcher/editcomponent.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/localization.h"
#include "qv/launcher/surface.h"

namespace Gui = Platform::Gui2d;
using LauncherTest::Picture;
using qv::launcher::Component;
using qv::launcher::EditComponent;

namespace {

class ComponentTest : public LauncherTest::LauncherFixture {};

// A top-level window drawn with per-pixel alpha.
class SplashComponent : public qv::launcher::AlphaComponent {
public:
    SplashComponent() : AlphaComponent(u"splash", nullptr)
    {
        myWidth = 8;
        myHeight = 4;
        Create("SplashClass", 0, true);
        ApplyBounds();
    }
    void Paint(qv::launcher::Surface& surface) override
    {
        ++paints;
        firstPixel = LauncherTest::PixelAt(surface.GetBitmap(), 0, 0);
        Gui::FillPixels(surface.GetDC(), Gui::Rect{0, 0, 4, 4}, 0x80402010u);
    }
    int paints = 0;
    uint32_t firstPixel = 0;
};

TEST_F(ComponentTest, AlphaComponentPaintsWithoutAPaintMessage)
{
    SplashComponent splash;
    ASSERT_NE(splash.GetWindow(), 0u);
    EXPECT_TRUE(splash.IsHidden());
    EXPECT_FALSE(splash.Create("SplashClass", 0, true)); // a component has one window
    splash.Show();
    splash.Redraw();
    splash.Redraw();
    EXPECT_EQ(splash.paints, 2);
    EXPECT_EQ(splash.firstPixel, 0x80402010u); // kept between frames
    splash.myClearBeforePaint = true;
    splash.Redraw();
    EXPECT_EQ(splash.firstPixel, 0u);
    Gui::Bitmap shown;
    ASSERT_TRUE(Gui::ReadWindowPixels(splash.GetWindow(), &shown));
    EXPECT_EQ(shown.GetWidth(), 8);
}

class EditOwner : public qv::launcher::GraphicalComponent {
public:
    EditOwner() : GraphicalComponent(u"owner", nullptr)
    {
        myWidth = 200;
        myHeight = 100;
        Create("EditOwnerClass", 0, true);
        ApplyBounds();
    }
    void Paint(qv::launcher::Surface&) override {}
};

TEST_F(ComponentTest, EditColoursAndBackgroundComeFromTheField)
{
    WritePicture("data/default/panel.png", Picture{100, 60, 0xFF0000FFu, 0});
    WritePicture("data/default/corner.png", Picture{100, 60, 0xFF00FF00u, 0xFFFF0000u});
    EditOwner owner;
    qv::launcher::Font font("Arial", 0, 14, "en");
    EditComponent edit(&owner, u"Name", false, &font, nullptr, 10, 20, 80, 30);
    edit.myRed = 200;
    edit.myGreen = 100;
    edit.myBlue = 50;
    qv::launcher::Image panel("data\\default\\corner.png", false);
    panel.SetPosition(3, 4);
    edit.SetBackground(&panel, 10, 20);
    EXPECT_EQ(panel.GetRect(), (qv::launcher::Rect{3, 4, 100, 60})); // restored
    ASSERT_NE(edit.myBackgroundBrush, nullptr);
    ASSERT_TRUE(edit.myBackgroundBrush->IsPattern());
    const Gui::Bitmap& pattern = edit.myBackgroundBrush->GetPattern();
    EXPECT_EQ(pattern.GetWidth(), 80);
    EXPECT_EQ(LauncherTest::PixelAt(pattern, 0, 0), 0xFF00FF00u); // image column 10, not the red column 0

    Gui::Bitmap target(4, 4);
    Gui::DeviceContext dc(&target);
    EXPECT_EQ(Component::WindowProcedure(owner.GetWindow(), Gui::Msg::CtlColorEdit, reinterpret_cast<uint64_t>(&dc),
                                         int64_t(edit.GetWindow())),
              0);
    EXPECT_EQ(dc.GetFont(), font.GetPlatformFont());
    EXPECT_EQ(dc.GetBackgroundMode(), Gui::BackgroundMode::Transparent);
    EXPECT_EQ(dc.GetTextColor(), Gui::MakeColor(200, 100, 50));
    EXPECT_EQ(dc.GetBrush(), edit.myBackgroundBrush);
    // The field paints through it without trouble.
    edit.Show();
    owner.Show();
    owner.Redraw();
}

TEST_F(ComponentTest, ClosingTheWindowQuitsButDeletingAComponentDoesNot)
{
    auto* owner = new EditOwner;
    qv::launcher::Font font("Arial", 0, 14, "en");
    auto* edit = new EditComponent(owner, u"Name", false, &font, nullptr, 10, 20, 80, 30);
    delete edit;
    Gui::Message message;
    while (Gui::PeekMessage(&message))
        EXPECT_NE(message.message, Gui::Msg::Quit);
    Gui::SendMessage(owner->GetWindow(), Gui::Msg::Close, 0, 0);
    bool quit = false;
    while (Gui::PeekMessage(&message))
        quit |= message.message == Gui::Msg::Quit;
    EXPECT_TRUE(quit);
    EXPECT_FALSE(Gui::IsWindow(owner->GetWindow()));
    delete owner;
}

struct FakeProxySource : qv::launcher::IProxySource {
    bool GetProxyIfNeeded(const char* host, uint16_t port, qv::common::Str8& proxy) override
    {
        asked = std::string(host) + ":" + std::to_string(port);
        proxy = answer.c_str();
        return used;
    }
    bool used = false;
    std::string answer;
    std::string asked;
};

TEST_F(ComponentTest, ConnectionErrorNamesTheProxyTried)
{
    WriteFile("data/default/loc/en-US_loc.txt",
              "Launcher.ErrorStrings.FailedToConnect Cannot connect.\n"
              "Launcher.ErrorStrings.FailedToConnectTriedProxy Cannot connect through __REPLACEME__.\n");
    qv::common::CommandLine line(std::vector<qv::common::Str16>{qv::common::Str16(u"launcher")});
    qv::launcher::LocalizationParser texts(line, 0, folder.c_str());
    FakeProxySource source;
    struct Case {
        bool used;
        const char* answer;
        std::u16string text;
    };
    const Case cases[] = {
        {true, "proxy.example:8080", u"Cannot connect through proxy.example:8080."},
        {true, "", u"Cannot connect."},
        {false, "proxy.example:8080", u"Cannot connect."},
    };
    for (const Case& c : cases) {
        source.used = c.used;
        source.answer = c.answer;
        EXPECT_EQ(std::u16string(qv::launcher::ConnectionErrorText(&source, "sat.example", texts).GetBuffer()), c.text);
        EXPECT_EQ(source.asked, "sat.example:80");
    }
    EXPECT_EQ(std::u16string(qv::launcher::ConnectionErrorText(nullptr, nullptr, texts).GetBuffer()), u"Cannot connect.");
}

} // namespace
