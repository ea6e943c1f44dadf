#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "launchertest.h"
#include "qv/common/logger.h"
#include "qv/launcher/animation.h"
#include "qv/launcher/button.h"
#include "qv/launcher/checkbox.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/keyvaluefile.h"
#include "qv/launcher/label.h"
#include "qv/launcher/loadingbar.h"
#include "qv/launcher/scrolledcontainer.h"

using LauncherTest::Clock;
using LauncherTest::Picture;
using qv::launcher::Animation;
using qv::launcher::Button;
using qv::launcher::CheckBox;
using qv::launcher::Image;
using qv::launcher::KeyValueFile;
using qv::launcher::LoadButton;
using qv::launcher::LoadingBar;
using qv::launcher::Rect;
using qv::launcher::ScrolledContainer;
using qv::launcher::Surface;

namespace {

// Log lines at ERROR and above, for the tests that expect one.
class ErrorLines : public qv::common::LoggerBackend {
public:
    ErrorLines() : LoggerBackend(false)
    {
        auto* logger = qv::common::Logger::GetLoggers();
        myLevel = logger->GetLevel();
        logger->SetLevel(qv::common::LOG_ERROR);
        logger->AddBackend(this);
    }
    ~ErrorLines() override
    {
        qv::common::Logger::GetLoggers()->RemoveBackend(this);
        qv::common::Logger::GetLoggers()->SetLevel(myLevel);
    }
    void Write(const char* line) override { lines.emplace_back(line); }
    void Flush() override {}
    bool Has(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int myLevel;
};

class ButtonTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        for (const char* name : {"n", "o", "d", "u1", "u2", "a", "b"})
            WritePicture(std::string("p/") + name + ".png", Picture{10, 6, 0xFF102030u});
        WritePicture("p/wide.png", Picture{40, 12, 0xFF102030u});
    }
};

TEST_F(ButtonTest, KeyValueLines)
{
    KeyValueFile file;
    const std::string bytes = "Width = 0\r\nNormalText = 255, 128,0\n\nplain line here\r\nwidth=7\nempty=\n =x\n";
    file.ReadBytes(bytes.data(), bytes.size());
    EXPECT_STREQ(file.Get("width"), "7"); // the later line wins
    EXPECT_STREQ(file.Get("empty"), "");
    EXPECT_STREQ(file.Get(""), "x");
    uint8_t r, g, b;
    file.GetColour("normaltext", r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 128, 0}));
    file.GetColour("overtext", r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(file.GetPlainLines().size(), 1u);
    EXPECT_STREQ(file.GetPlainLines()[0].GetBuffer(), "plain line here");

    KeyValueFile missing;
    EXPECT_FALSE(missing.Read("nowhere.but"));
    EXPECT_TRUE(missing.Failed());
}

TEST_F(ButtonTest, ButFileSizes)
{
    struct Case {
        const char* text;
        Rect rect;
    };
    const Case cases[] = {
        {"normal=p/n.png\n", {0, 0, 10, 6}},
        {"width=0\nheight=3\nnormal=p/n.png\n", {0, 0, 10, 3}},
        {"width=25\nheight=-4\nnormal=p/wide.png\n", {0, 0, 25, 12}},
        {"width=30\nheight=9\n", {0, 0, 30, 9}},
        {"over=p/o.png\n", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile("b.but", c.text);
        Button* button = LoadButton("b.but");
        EXPECT_EQ(button->GetRect(), c.rect);
        delete button;
    }
    ErrorLines errors;
    Button* none = LoadButton("pages\\missing.but");
    EXPECT_EQ(none->GetRect(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(none->GetCurrent(), nullptr);
    EXPECT_TRUE(errors.Has("pages\\missing.but"));
    delete none;
}

TEST_F(ButtonTest, StatesHoverOverOutOnceThenNormal)
{
    WriteFile("out.ani", "p/u1.png 100\np/u2.png 100\n");
    WriteFile("b.but", "normal=p/n.png\nover=p/o.png\ndown=p/d.png\nout=out.ani\n");
    Button* button = LoadButton("b.but");
    button->SetPosition(10, 10);
    Surface surface(40, 40);
    EXPECT_EQ(button->GetCurrent(), button->GetNormal());

    button->OnMouseMove(12, 12);
    EXPECT_EQ(button->GetCurrent(), button->GetOver());
    button->OnMouseMove(100, 100);
    EXPECT_EQ(button->GetCurrent(), button->GetOut());
    EXPECT_EQ(redraw.Get(), 1);
    button->Draw(surface);
    Clock() += 100;
    button->Draw(surface);
    EXPECT_EQ(button->GetCurrent(), button->GetOut());
    Clock() += 100;
    button->Draw(surface); // the out picture played to its end
    EXPECT_EQ(button->GetCurrent(), button->GetNormal());

    button->OnMouseDown(12, 12);
    EXPECT_EQ(button->GetCurrent(), button->GetDown());
    button->OnMouseUp(12, 12);
    EXPECT_EQ(button->GetCurrent(), button->GetOver()); // released inside: hovered again
    EXPECT_TRUE(button->WasClicked());
    delete button;

    // Only a normal picture: the look never changes.
    WriteFile("n.but", "normal=p/n.png\n");
    Button* plain = LoadButton("n.but");
    plain->OnMouseMove(1, 1);
    plain->OnMouseMove(100, 100);
    plain->OnMouseDown(1, 1);
    EXPECT_EQ(plain->GetCurrent(), plain->GetNormal());
    delete plain;
    EXPECT_EQ(redraw.Get(), 0);
}

TEST_F(ButtonTest, CaptionIsCentredInItsStateColour)
{
    qv::launcher::Font font("Verdana", qv::launcher::Font::kBold, 13, "en");
    qv::launcher::InstallDefaultFont(&font);
    WriteFile("c.but", "width=100\nheight=40\nnormal=p/n.png\ntext=Launcher.Play\nnormaltext=255, 0,0\n");
    Button* button = LoadButton("c.but");
    qv::launcher::InstallDefaultFont(nullptr);
    ASSERT_NE(button->GetCaption(), nullptr);
    qv::launcher::Label* label = button->GetCurrentCaptionLabel();
    ASSERT_EQ(label, button->GetCaption()->myNormal);
    EXPECT_EQ(std::u16string(label->GetText().GetBuffer()), u"Launcher.Play"); // no text for the key
    button->SetPosition(20, 10);
    Surface surface(200, 80);
    button->Draw(surface);
    EXPECT_EQ(label->GetRect().x, 20 + 50 - label->GetWidth() / 2);
    EXPECT_EQ(label->GetRect().y, 10 + 20 - font.GetHeight() / 2);
    delete button;
}

TEST_F(ButtonTest, CheckBoxTogglesTwiceBackToUnchecked)
{
    WriteFile("un.but", "normal=p/a.png\n");
    WriteFile("ch.but", "normal=p/b.png\n");
    CheckBox box("un.but", "ch.but");
    box.SetPosition(5, 5);
    EXPECT_EQ(box.GetRect(), (Rect{5, 5, 10, 6}));
    EXPECT_FALSE(box.IsChecked());
    for (bool expected : {true, false}) {
        box.OnMouseDown(6, 6);
        box.OnMouseUp(6, 6);
        EXPECT_EQ(box.IsChecked(), expected);
        EXPECT_TRUE(box.WasClicked());
        box.ClearClicked();
    }
    // A linked label toggles without a click.
    qv::launcher::Font font("Arial", 0, 14, "en");
    qv::launcher::Label label(u"Remember me", &font, 0);
    label.SetLinkedCheckBox(&box);
    label.SetInteractive(true);
    label.OnMouseDown(1, 1);
    label.OnMouseUp(1, 1);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_FALSE(box.WasClicked());
}

TEST_F(ButtonTest, AnimationFilesLoopAndStop)
{
    WriteFile("loop.ani", "looping=yes\nloopfrom=1\np/a.png 100\np/b.png 100\n");
    WriteFile("once.ani", "p/a.png 100\np/b.png 100\n");
    WriteFile("alpha.ani", "p/wide.png 250 alpha\n");
    Surface surface(50, 50);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        Animation animation(looping ? "loop.ani" : "once.ani");
        ASSERT_EQ(animation.Count(), 2);
        EXPECT_EQ(animation.IsLooping(), looping);
        std::vector<int> shown;
        for (int frame = 0; frame < 5; ++frame) {
            animation.Draw(surface);
            shown.push_back(animation.GetShownPicture() == animation.GetKeyframe(0).myPicture ? 0 : 1);
            Clock() += 100;
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1, 1}));
        EXPECT_EQ(redraw.Get(), looping ? 1 : 0);
        EXPECT_EQ(animation.HasEnded(), !looping);
    }
    Animation alpha("alpha.ani");
    ASSERT_EQ(alpha.Count(), 1);
    EXPECT_EQ(alpha.GetKeyframe(0).myDuration, 250);
    auto* image = static_cast<Image*>(alpha.GetKeyframe(0).myPicture);
    EXPECT_TRUE(image->Blends());
    EXPECT_STREQ(image->GetPath().GetBuffer(), "p/wide.png");
    EXPECT_EQ(alpha.GetRect(), (Rect{0, 0, 40, 12}));

    Animation notAni("p/a.png");
    EXPECT_EQ(notAni.Count(), 0);
    Animation* picture = Animation::LoadPicture("p/a.png");
    EXPECT_EQ(picture->Count(), 1);
    EXPECT_EQ(picture->GetRect(), (Rect{0, 0, 10, 6}));
    delete picture;
}

TEST_F(ButtonTest, NestedAnimationsStopAtTheDepthBound)
{
    WriteFile("self.ani", "self.ani 10\np/a.png 10\n");
    WriteFile("ping.ani", "pong.ani 10\n");
    WriteFile("pong.ani", "ping.ani 10\n");
    ErrorLines errors;
    for (const char* path : {"self.ani", "ping.ani"}) {
        Animation animation(path);
        int depth = 0;
        const Animation* level = &animation;
        while (level->Count() > 0) {
            level = dynamic_cast<const Animation*>(level->GetKeyframe(0).myPicture);
            ASSERT_NE(level, nullptr);
            ++depth;
        }
        EXPECT_EQ(depth, Animation::kMaxNesting + 1) << path;
    }
    EXPECT_TRUE(errors.Has("nests deeper"));
}

TEST_F(ButtonTest, LoadingBarClampsItsFill)
{
    WritePicture("data/default/loadingbar/progressbar-mini-left.png", Picture{10, 8, 0xFF0000FFu});
    WritePicture("data/default/loadingbar/progressbar-mini-right.png", Picture{10, 8, 0xFF0000FFu});
    WritePicture("data/default/loadingbar/progressbar-mini-center-empty.png", Picture{4, 8, 0xFF000000u});
    WritePicture("data/default/loadingbar/progressbar-mini-center-full.png", Picture{4, 8, 0xFF00FF00u});
    LoadingBar bar;
    EXPECT_EQ(bar.GetRect(), (Rect{0, 0, 300, 8}));
    const std::pair<float, int32_t> cases[] = {{0.5f, 140},
                                               {1.5f, 280},
                                               {-0.2f, 0},
                                               {std::numeric_limits<float>::quiet_NaN(), 0},
                                               {1.0f, 280}};
    for (auto [progress, filled] : cases) {
        bar.myProgress = progress;
        EXPECT_EQ(bar.FilledWidth(), filled) << progress;
    }
    bar.myProgress = 1.5f;
    Surface surface(320, 8);
    bar.Draw(surface);
    EXPECT_EQ(LauncherTest::PixelAt(surface.GetBitmap(), 289, 0), 0xFF00FF00u);
    EXPECT_EQ(LauncherTest::PixelAt(surface.GetBitmap(), 290, 0), 0xFF0000FFu); // the right cap
    EXPECT_EQ(LauncherTest::PixelAt(surface.GetBitmap(), 300, 0), 0u);
}

class ScrolledTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        for (const char* name : {"tos-scrollbar-track-top", "tos-scrollbar-track-middle", "tos-scrollbar-track-bottom"})
            WritePicture(std::string("data/default/scroll/") + name + ".png", Picture{6, 5, 0xFF808080u});
        for (const char* name : {"tos-scrollbar-drag-out", "tos-scrollbar-drag-over"})
            WritePicture(std::string("data/default/scroll/") + name + ".png", Picture{10, 20, 0xFFFFFFFFu});
    }
};

TEST_F(ScrolledTest, WheelClampsAndShortContentNeverScrolls)
{
    ScrolledContainer container;
    container.SetRect(Rect{0, 0, 130, 100});
    EXPECT_EQ(container.GetViewRect(), (Rect{0, 0, 100, 100}));
    container.Add(new Image("p/wide.png", false), 0, 0);
    EXPECT_TRUE(container.OnMouseWheel(-120));
    EXPECT_EQ(container.GetScroll(), 0.0f);

    container.Add(new Image("p/wide.png", false), 0, 388); // content 400 high
    EXPECT_TRUE(container.OnMouseWheel(-120));
    EXPECT_FLOAT_EQ(container.GetScroll(), 0.25f);
    for (int i = 0; i < 10; ++i)
        container.OnMouseWheel(-120);
    EXPECT_EQ(container.GetScroll(), 1.0f);
    EXPECT_EQ(container.ScrollOffset(), 300);
    for (int i = 0; i < 10; ++i)
        container.OnMouseWheel(240);
    EXPECT_EQ(container.GetScroll(), 0.0f);

    // Thumb drag: from its top to the bottom of the view.
    container.SetScroll(0.0f);
    EXPECT_EQ(container.GetThumbY(), 1);
    EXPECT_TRUE(container.OnMouseDown(125, 5));
    EXPECT_TRUE(container.OnMouseMove(125, 500));
    EXPECT_EQ(container.GetThumbY(), 80);
    container.OnMouseUp(125, 500);
    Surface surface(130, 100);
    container.Draw(surface);
    EXPECT_EQ(container.GetScroll(), 1.0f);
}

TEST_F(ScrolledTest, ViewNotTallerThanTheThumbStaysAtTheTop)
{
    for (int32_t height : {10, 20, 21}) {
        SCOPED_TRACE(height);
        ScrolledContainer container;
        container.SetRect(Rect{0, 0, 130, height});
        container.Add(new Image("p/wide.png", false), 0, 100);
        container.SetScroll(0.7f);
        EXPECT_EQ(container.GetScroll(), 0.0f);
        container.OnMouseWheel(-120);
        Surface surface(130, 120);
        container.Draw(surface);
        EXPECT_EQ(container.GetScroll(), 0.0f);
        EXPECT_EQ(container.ScrollOffset(), 0);
    }
}

} // namespace
