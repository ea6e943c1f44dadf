#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "launchertest.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/launcher/editcomponent.h"
#include "qv/launcher/font.h"
#include "qv/launcher/page.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/surface.h"
#include "qv/launcher/uistate.h"

namespace Gui = Platform::Gui2d;
using qv::launcher::Component;
using qv::launcher::EditComponent;
using qv::launcher::Page;
using qv::launcher::PagedComponent;

namespace {

std::vector<std::string>& PageEvents()
{
    static std::vector<std::string>* events = new std::vector<std::string>;
    return *events;
}

class RecordingPage : public Page {
public:
    RecordingPage(const char* name, int32_t width) { myName = name; myWidth = width; myHeight = 100; }
    void Init(PagedComponent*) override { PageEvents().push_back(std::string(myName) + ".Init"); }
    void OnLeave(PagedComponent*) override { PageEvents().push_back(std::string(myName) + ".OnLeave"); }
    void OnEnter(PagedComponent* window, Page* previous) override
    {
        PageEvents().push_back(std::string(myName) + ".OnEnter(" + (previous ? previous->myName.GetBuffer() : "null") +
                           ") window width " + std::to_string(window->GetWidth()));
    }
    void Update() override
    {
        PageEvents().push_back(std::string(myName) + ".Update");
        if (onUpdate)
            onUpdate(*this);
    }
    void Paint(qv::launcher::Surface&) override { PageEvents().push_back(std::string(myName) + ".Paint"); }
    void OnMouseMove(int32_t x, int32_t y) override { PageEvents().push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    bool OnMouseDown(int32_t x, int32_t y) override
    {
        PageEvents().push_back("down " + std::to_string(x) + "," + std::to_string(y));
        return takesDown;
    }
    void OnMouseUp(int32_t x, int32_t y) override { PageEvents().push_back("up " + std::to_string(x) + "," + std::to_string(y)); }
    bool OnMouseWheel(int32_t delta) override
    {
        PageEvents().push_back("wheel " + std::to_string(delta));
        return true;
    }
    void OnKeyDown(uint32_t key) override { PageEvents().push_back("key " + std::to_string(key)); }

    void (*onUpdate)(RecordingPage&) = nullptr;
    bool takesDown = true;
};

class PageFrameworkTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        PageEvents().clear();
    }
    // Quit code, or -1 when the queue emptied without one.
    int Pump()
    {
        Gui::Message message;
        while (Gui::PeekMessage(&message)) {
            if (message.message == Gui::Msg::Quit)
                return int(message.wParam);
            Gui::DispatchMessage(message);
        }
        return -1;
    }
    static intptr_t Send(PagedComponent& window, uint32_t message, uint64_t wParam, int64_t lParam)
    {
        return Component::WindowProcedure(window.GetWindow(), message, wParam, lParam);
    }
};

TEST_F(PageFrameworkTest, SwitchesAndTickOrder)
{
    PagedComponent window;
    ASSERT_NE(window.GetWindow(), 0u);
    RecordingPage first("StartupPage", 300);
    RecordingPage second("LoginPage", 400);
    window.AddPage(&first);
    window.AddPage(&second);
    EXPECT_FALSE(window.SwitchToPage("NoSuchPage"));
    EXPECT_FALSE(window.SwitchToPage(""));
    EXPECT_FALSE(window.SwitchToPage(nullptr));
    EXPECT_EQ(window.GetCurrentPage(), nullptr);
    window.Tick(); // no page: nothing
    ASSERT_TRUE(window.SwitchToPage("StartupPage"));
    EXPECT_EQ(window.GetWidth(), 300);

    // The page grows and asks for the next page in one Update: its bounds come first.
    first.onUpdate = [](RecordingPage& page) {
        page.myWidth = 680;
        page.myNextPage = "LoginPage";
        page.mySwitchHandled = false;
    };
    PageEvents().clear();
    window.Tick();
    const std::vector<std::string> expected = {"StartupPage.Update", "StartupPage.OnLeave",
                                               "LoginPage.OnEnter(StartupPage) window width 680"};
    EXPECT_EQ(std::vector<std::string>(PageEvents().begin(), PageEvents().begin() + 3), expected);
    EXPECT_EQ(window.GetCurrentPage(), &second);
    EXPECT_EQ(window.GetWidth(), 400);

    // An empty next page is harmless; quit posts the quit message and Update still runs.
    second.myNextPage = "";
    second.mySwitchHandled = false;
    second.myQuitRequested = true;
    PageEvents().clear();
    window.Tick();
    EXPECT_EQ(window.GetCurrentPage(), &second);
    EXPECT_EQ(PageEvents().front(), "LoginPage.Update");
    EXPECT_EQ(Pump(), 0);
}

TEST_F(PageFrameworkTest, BusySwallowsInputAndHitTestIsClient)
{
    PagedComponent window;
    RecordingPage page("StartupPage", 300);
    window.AddPage(&page);
    window.SwitchToPage("StartupPage");
    const int64_t point = Gui::MakePointParam(5, 6);
    const uint32_t blocked[] = {Gui::Msg::KeyDown, Gui::Msg::MouseWheel, Gui::Msg::MouseMove, Gui::Msg::LButtonDown,
                                Gui::Msg::LButtonUp, Gui::Msg::SetFocus, Gui::Msg::CaptureChanged};
    qv::launcher::SetBusy(true);
    PageEvents().clear();
    for (uint32_t message : blocked)
        EXPECT_EQ(Send(window, message, uint64_t(65) | (uint64_t(uint16_t(-120)) << 16), point), 1) << message;
    EXPECT_TRUE(PageEvents().empty());
    qv::launcher::SetBusy(false);
    EXPECT_EQ(Send(window, Gui::Msg::NcHitTest, 0, point), Gui::kHitClient);
    Send(window, Gui::Msg::KeyDown, 65, 0);
    Send(window, Gui::Msg::MouseWheel, uint64_t(uint16_t(-120)) << 16, point);
    Send(window, Gui::Msg::LButtonDown, Gui::MouseKey::Left, point);
    Send(window, Gui::Msg::LButtonUp, 0, Gui::MakePointParam(-3, 7));
    EXPECT_EQ(PageEvents(), (std::vector<std::string>{"key 65", "wheel -120", "down 5,6", "up -3,7"}));
}

TEST_F(PageFrameworkTest, BackgroundPressDragsTheWindow)
{
    PagedComponent window;
    RecordingPage page("StartupPage", 300);
    page.myX = 100;
    page.myY = 50;
    page.takesDown = false;
    window.AddPage(&page);
    window.SwitchToPage("StartupPage");
    window.Show();
    Gui::Point cursor{};
    Gui::GetCursorPos(&cursor);
    PageEvents().clear();
    window.OnMouseDown(10, 10);
    EXPECT_TRUE(page.myDragging);
    EXPECT_EQ(page.myDragOffsetX, cursor.x - 100);
    window.OnMouseMove(30, 30);
    EXPECT_FALSE(page.myDragApplied);
    window.OnMouseUp(30, 30);
    EXPECT_FALSE(page.myDragging);
    // The page saw its own press but neither the moves nor the release of the drag.
    EXPECT_EQ(PageEvents(), (std::vector<std::string>{"down 10,10"}));
    window.Tick();
    EXPECT_TRUE(page.myDragApplied);
    EXPECT_EQ(page.myX, cursor.x - page.myDragOffsetX);
    EXPECT_EQ(window.GetX(), page.myX);
}

TEST_F(PageFrameworkTest, PaintGoesThroughTheSurface)
{
    PagedComponent window;
    RecordingPage page("StartupPage", 300);
    window.AddPage(&page);
    window.SwitchToPage("StartupPage");
    window.Show();
    PageEvents().clear();
    window.Redraw();
    EXPECT_EQ(PageEvents(), (std::vector<std::string>{"StartupPage.Paint"}));
    ASSERT_NE(window.GetSurface(), nullptr);
    EXPECT_EQ(window.GetSurface()->GetWidth(), 300);
}

TEST_F(PageFrameworkTest, IntervalTimerFiresOncePerPeriod)
{
    qv::launcher::IntervalTimer timer{500, LauncherTest::Clock()};
    LauncherTest::Clock() += 499;
    EXPECT_FALSE(timer.Elapsed());
    LauncherTest::Clock() += 1;
    EXPECT_TRUE(timer.Elapsed());
    EXPECT_FALSE(timer.Elapsed());
}

struct EditListener : EditComponent::IOnEditListener {
    void OnEdit(EditComponent* edit) override { texts.emplace_back(edit->GetText().GetBuffer()); }
    std::vector<std::u16string> texts;
};

TEST_F(PageFrameworkTest, EditFieldPlaceholderPasswordAndFocus)
{
    PagedComponent window;
    RecordingPage page("LoginPage", 300);
    window.AddPage(&page);
    window.SwitchToPage("LoginPage");
    window.Show();
    qv::launcher::Font font("Arial", 0, 14, "en");
    EditListener listener;
    EditComponent password(&window, u"Password", true, &font, &listener, 10, 10, 120, 99);
    EditComponent name(&window, u"User name", false, &font, &listener, 10, 40, 120, 99);
    EXPECT_TRUE(listener.texts.empty()); // the placeholder's own change is not heard
    EXPECT_EQ(password.GetHeight(), font.GetHeight());
    password.Show();
    name.Show();
    EXPECT_EQ(Gui::SendMessage(password.GetWindow(), Gui::Msg::EditGetPasswordChar, 0, 0), 0);
    EXPECT_EQ(std::u16string(password.GetText().GetBuffer()), u"Password");

    // Entering a field whose text is the placeholder clears it.
    password.Focus();
    EXPECT_EQ(std::u16string(password.GetText().GetBuffer()), u"");
    EXPECT_EQ(Gui::SendMessage(password.GetWindow(), Gui::Msg::EditGetPasswordChar, 0, 0), 0x2022);
    password.SetText(u"secret");
    EXPECT_EQ(listener.texts.back(), u"secret");

    // Leaving with text keeps it; entering again selects it all.
    name.Focus();
    EXPECT_EQ(std::u16string(password.GetText().GetBuffer()), u"secret");
    password.Focus();
    EXPECT_EQ(Gui::SendMessage(password.GetWindow(), Gui::Msg::EditGetSel, 0, 0), intptr_t(0 | (6 << 16)));

    // Emptied and left: the placeholder comes back in plain text.
    password.SetText(u"");
    name.Focus();
    EXPECT_EQ(std::u16string(password.GetText().GetBuffer()), u"Password");
    EXPECT_EQ(Gui::SendMessage(password.GetWindow(), Gui::Msg::EditGetPasswordChar, 0, 0), 0);
}

TEST_F(PageFrameworkTest, TypedTextReachesTheListener)
{
    PagedComponent window;
    RecordingPage page("LoginPage", 300);
    window.AddPage(&page);
    window.SwitchToPage("LoginPage");
    window.Show();
    qv::launcher::Font font("Arial", 0, 14, "en");
    EditListener listener;
    EditComponent name(&window, u"User name", false, &font, &listener, 10, 40, 120, 20);
    name.Show();
    name.Focus();
    Pump();
    listener.texts.clear();
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = Gui::GetSystemWindowId(window.GetWindow());
    std::strcpy(event.text.text, "ab");
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Pump();
    ASSERT_FALSE(listener.texts.empty());
    EXPECT_EQ(listener.texts.back(), u"ab");
}

} // namespace
