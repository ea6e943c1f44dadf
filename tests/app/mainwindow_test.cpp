#include "app/mainwindow.h"

#include "graphic/videoplayermanager.h"
#include "platform/window/window.h"
#include "ui/textentryfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace MW = Platform::Window;

constexpr MW::Result kDefaultResult = 77;

// Services that record every call and answer from a small state.
class RecordingServices : public MainWindowServices {
public:
    std::vector<std::string> calls;
    bool minimised = false;
    bool textEntryAccepts = false;
    int32_t videoState = VideoPlayerManager::kIdle;
    int32_t cursorCount = 0;

    void ReadMouseSwapState() override { calls.push_back("ReadMouseSwapState"); }
    bool IsMinimised(MW::Handle) override {
        calls.push_back("IsMinimised");
        return minimised;
    }
    bool DestroyWindow(MW::Handle) override {
        calls.push_back("DestroyWindow");
        return true;
    }
    void PostQuitMessage(int32_t code) override { calls.push_back("PostQuitMessage(" + std::to_string(code) + ")"); }
    MW::Result DefaultProcessing(MW::Handle, uint32_t, MW::WParam, MW::LParam) override {
        calls.push_back("Default");
        return kDefaultResult;
    }
    bool TextEntryAcceptsCharacters() override {
        calls.push_back("TextEntryAccepts");
        return textEntryAccepts;
    }
    void TextEntryCharacter(uint32_t code) override { calls.push_back("TextEntry(" + std::to_string(code) + ")"); }
    int32_t ShowCursor(bool show) override {
        cursorCount += show ? 1 : -1;
        calls.push_back(std::string("ShowCursor(") + (show ? "1" : "0") + ")=" + std::to_string(cursorCount));
        return cursorCount;
    }
    int32_t GetVideoState() override {
        calls.push_back("VideoState");
        return videoState;
    }
    void ResumeVideo() override { calls.push_back("ResumeVideo"); }
    void RestartVideo() override { calls.push_back("RestartVideo"); }
    void PauseVideo() override { calls.push_back("PauseVideo"); }
    void GuardAccessibilityKeys(bool restore) override {
        calls.push_back(std::string("Guard(") + (restore ? "1" : "0") + ")");
    }
    void PauseSound() override { calls.push_back("PauseSound"); }
    void ResumeSound() override { calls.push_back("ResumeSound"); }
    void RequestEngineStop() override { calls.push_back("RequestEngineStop"); }
    void ResumeEngine() override { calls.push_back("ResumeEngine"); }
};

class MainWindowProc : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindow::ResetForTests();
        m_previous = MainWindow::SetServices(&services);
    }
    void TearDown() override {
        MainWindow::SetServices(m_previous);
        MainWindow::ResetForTests();
    }
    RecordingServices services;

private:
    MainWindowServices* m_previous = nullptr;
};

struct ProcCase {
    const char* name;
    uint32_t message;
    MW::WParam wParam;
    bool inactiveBefore;
    bool minimised;
    int32_t videoState;
    int32_t cursorBefore;
    bool textEntryAccepts;
    std::vector<std::string> calls;
    MW::Result result;
    bool inactiveAfter;
};

TEST_F(MainWindowProc, MessageTable) {
    using V = VideoPlayerManager;
    const std::vector<ProcCase> cases = {
        {"create reads the button swap", MW::kWmCreate, 0, false, false, V::kIdle, 0, false,
         {"ReadMouseSwapState", "Default"}, kDefaultResult, false},
        {"first deactivation pauses everything", MW::kWmActivate, MW::kWaInactive, false, false, V::kIdle, -1, false,
         {"VideoState", "Guard(1)", "PauseSound", "RequestEngineStop", "Default"}, kDefaultResult, true},
        {"deactivation pauses a playing video", MW::kWmActivate, MW::kWaInactive, false, false, V::kPlaying, -1, false,
         {"VideoState", "PauseVideo", "Guard(1)", "PauseSound", "RequestEngineStop", "Default"}, kDefaultResult, true},
        {"the high word does not make an inactive state active", MW::kWmActivate, 0x10000, false, false, V::kIdle, -1,
         false, {"VideoState", "Guard(1)", "PauseSound", "RequestEngineStop", "Default"}, kDefaultResult, true},
        {"second deactivation shows the cursor", MW::kWmActivate, MW::kWaInactive, true, false, V::kIdle, -1, false,
         {"ShowCursor(1)=0", "Default"}, kDefaultResult, true},
        {"second deactivation from deep down ends at 0", MW::kWmActivateApp, 0, true, false, V::kIdle, -3, false,
         {"ShowCursor(1)=-2", "ShowCursor(1)=-1", "ShowCursor(1)=0", "Default"}, kDefaultResult, true},
        {"second deactivation with a shown cursor steps once", MW::kWmActivateApp, 0, true, false, V::kIdle, 2, false,
         {"ShowCursor(1)=3", "Default"}, kDefaultResult, true},
        {"activation after a loss resumes everything", MW::kWmActivate, MW::kWaActive, true, false, V::kIdle, 1, false,
         {"IsMinimised", "ShowCursor(0)=0", "ShowCursor(0)=-1", "VideoState", "Guard(0)", "ResumeSound",
          "ResumeEngine", "Default"}, kDefaultResult, false},
        {"activation resumes a video paused by deactivation", MW::kWmActivate, 2, true, false,
         V::kPausedByDeactivation, 0, false,
         {"IsMinimised", "ShowCursor(0)=-1", "VideoState", "ResumeVideo", "Guard(0)", "ResumeSound", "ResumeEngine",
          "Default"}, kDefaultResult, false},
        {"activation restarts a paused video", MW::kWmActivateApp, 1, true, false, V::kPaused, -5, false,
         {"IsMinimised", "ShowCursor(0)=-6", "VideoState", "RestartVideo", "Guard(0)", "ResumeSound", "ResumeEngine",
          "Default"}, kDefaultResult, false},
        {"first activation only hides the cursor", MW::kWmActivate, MW::kWaActive, false, false, V::kIdle, 0, false,
         {"IsMinimised", "ShowCursor(0)=-1", "Default"}, kDefaultResult, false},
        {"a minimised window being activated changes nothing", MW::kWmActivate, MW::kWaActive, true, true, V::kIdle, 0,
         false, {"IsMinimised", "Default"}, kDefaultResult, true},
        {"a minimised window gaining the application changes nothing", MW::kWmActivateApp, 1, true, true, V::kIdle, 0,
         false, {"IsMinimised", "Default"}, kDefaultResult, true},
        {"application activation other than exactly 1 deactivates", MW::kWmActivateApp, 2, false, false, V::kIdle, -1,
         false, {"VideoState", "Guard(1)", "PauseSound", "RequestEngineStop", "Default"}, kDefaultResult, true},
        {"close destroys and posts the quit", MW::kWmClose, 0, false, false, V::kIdle, 0, false,
         {"DestroyWindow", "PostQuitMessage(0)", "Default"}, kDefaultResult, false},
        {"a character goes to a field that takes it", MW::kWmChar, 0x41, false, false, V::kIdle, 0, true,
         {"TextEntryAccepts", "TextEntry(65)", "Default"}, kDefaultResult, false},
        {"a character without a field that takes it is dropped", MW::kWmChar, 0x41, false, false, V::kIdle, 0, false,
         {"TextEntryAccepts", "Default"}, kDefaultResult, false},
        {"Alt opens no system menu", MW::kWmSysCommand, MW::kScKeyMenu, false, false, V::kIdle, 0, false, {}, 0, false},
        {"no screen saver", MW::kWmSysCommand, MW::kScScreenSave, false, false, V::kIdle, 0, false, {}, 0, false},
        {"no monitor power-down", MW::kWmSysCommand, MW::kScMonitorPower, false, false, V::kIdle, 0, false, {}, 0, false},
        {"the low four bits are not masked", MW::kWmSysCommand, MW::kScKeyMenu | 2, false, false, V::kIdle, 0, false,
         {"Default"}, kDefaultResult, false},
        {"other system commands go on", MW::kWmSysCommand, 0xF020, false, false, V::kIdle, 0, false, {"Default"},
         kDefaultResult, false},
        {"any other message", 0x0200, 5, true, false, V::kIdle, 0, false, {"Default"}, kDefaultResult, true},
    };
    for (const ProcCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow::ResetForTests();
        if (c.inactiveBefore) {
            // Reach the inactive state the way the program does.
            services.cursorCount = 0;
            MainWindow::OnActivate(0);
        }
        ASSERT_EQ(MainWindow::IsInactive(), c.inactiveBefore);
        services.calls.clear();
        services.minimised = c.minimised;
        services.videoState = c.videoState;
        services.cursorCount = c.cursorBefore;
        services.textEntryAccepts = c.textEntryAccepts;
        EXPECT_EQ(MainWindow::WindowProc(5, c.message, c.wParam, 0), c.result);
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(MainWindow::IsInactive(), c.inactiveAfter);
    }
}

// Windows sends a losing window both messages; the first pauses, the second shows the
// cursor, and it stays visible until the program comes back.
TEST_F(MainWindowProc, LossAndReturnSequence) {
    services.cursorCount = 0;
    MainWindow::WindowProc(5, MW::kWmActivate, MW::kWaActive, 0);
    MainWindow::WindowProc(5, MW::kWmActivateApp, 1, 0);
    EXPECT_LT(services.cursorCount, 0) << "the game hides the cursor";
    EXPECT_FALSE(MainWindow::IsInactive());

    services.calls.clear();
    MainWindow::WindowProc(5, MW::kWmActivate, MW::kWaInactive, 0);
    EXPECT_LT(services.cursorCount, 0) << "the first loss message leaves the cursor hidden";
    MainWindow::WindowProc(5, MW::kWmActivateApp, 0, 0);
    EXPECT_GE(services.cursorCount, 0) << "the second shows it";
    const std::vector<std::string> expected = {"VideoState", "Guard(1)", "PauseSound", "RequestEngineStop",
                                               "Default", "ShowCursor(1)=-1", "ShowCursor(1)=0", "Default"};
    EXPECT_EQ(services.calls, expected);

    services.calls.clear();
    MainWindow::WindowProc(5, MW::kWmActivate, MW::kWaActive, 0);
    MainWindow::WindowProc(5, MW::kWmActivateApp, 1, 0);
    EXPECT_LT(services.cursorCount, 0);
    EXPECT_FALSE(MainWindow::IsInactive());
    int resumes = 0;
    for (const std::string& call : services.calls)
        resumes += call == "ResumeEngine";
    EXPECT_EQ(resumes, 1) << "only the first activation message resumes";
}

class FieldInState : public TextEntryField {
public:
    int32_t state = 0;
    std::vector<uint32_t> received;
    int32_t GetState() override { return state; }
    void OnCharacter(uint32_t code) override { received.push_back(code); }
};

// The real services: a field in state 2 or 3 takes no characters; no field, none either.
TEST(MainWindowTextEntry, FieldStatesTable) {
    MainWindowServices real;
    EXPECT_FALSE(real.TextEntryAcceptsCharacters()) << "no field";
    FieldInState field;
    TextEntryField* previous = TextEntryField::SetInstance(&field);
    const struct {
        int32_t state;
        bool accepts;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        field.state = c.state;
        EXPECT_EQ(real.TextEntryAcceptsCharacters(), c.accepts);
    }
    real.TextEntryCharacter(0xE9);
    EXPECT_EQ(field.received, std::vector<uint32_t>{0xE9});
    TextEntryField::SetInstance(previous);
}

// On a real (headless) window: close destroys it once, posts the quit, and every later
// call on the handle fails harmlessly.
TEST(MainWindowHandle, CloseThenEveryCallOnTheDeadHandleFails) {
    MainWindow::ResetForTests();
    ASSERT_EQ(MW::Initialise(MW::Backend::kHeadless), MW::Backend::kHeadless);
    const MW::Handle window = MainWindow::Create();
    ASSERT_NE(window, MW::kNoWindow);
    EXPECT_TRUE(MW::IsWindow(window));
    EXPECT_TRUE(MW::Present(window));

    MW::SimulateClose(window);
    MW::Message m;
    ASSERT_TRUE(MW::PeekMessage(&m));
    EXPECT_EQ(m.message, MW::kWmClose);
    EXPECT_EQ(MW::DispatchMessage(m), 0);
    EXPECT_FALSE(MW::IsWindow(window));
    ASSERT_TRUE(MW::PeekMessage(&m));
    EXPECT_EQ(m.message, MW::kWmQuit);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_FALSE(MW::PeekMessage(&m)) << "the default processing's destroy found the window gone";

    EXPECT_FALSE(MW::DestroyWindow(window));
    EXPECT_FALSE(MW::Present(window));
    EXPECT_FALSE(MW::IsIconic(window));
    EXPECT_FALSE(MW::PostMessage(window, MW::kWmClose, 0, 0));
    EXPECT_EQ(MW::DefWindowProc(window, MW::kWmClose, 0, 0), 0);
    // A message that was meant for it goes to default processing: no second quit.
    EXPECT_EQ(MW::DispatchMessage(MW::Message{window, MW::kWmClose, 0, 0}), 0);
    EXPECT_FALSE(MW::PeekMessage(&m));

    // A new window never answers to the old handle.
    const MW::Handle second = MainWindow::Create();
    ASSERT_NE(second, MW::kNoWindow);
    EXPECT_NE(second, window);
    EXPECT_FALSE(MW::IsWindow(window));
    MW::Shutdown();
    EXPECT_FALSE(MW::IsWindow(second));
    MainWindow::ResetForTests();
}

} // namespace
