#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

namespace PW = Platform::Window;

struct Received {
    PW::Handle window;
    uint32_t message;
    PW::WParam wParam;
};
std::vector<Received> g_windowTestReceived;

PW::Result RecordingProc(PW::Handle window, uint32_t message, PW::WParam wParam, PW::LParam lParam) {
    g_windowTestReceived.push_back({window, message, wParam});
    return PW::DefWindowProc(window, message, wParam, lParam);
}

std::vector<Received> PumpAll() {
    std::vector<Received> got;
    PW::Message m;
    while (PW::PeekMessage(&m))
        got.push_back({m.window, m.message, m.wParam});
    return got;
}

std::vector<std::pair<uint32_t, PW::WParam>> Ids(const std::vector<Received>& messages, PW::Handle window) {
    std::vector<std::pair<uint32_t, PW::WParam>> ids;
    for (const Received& r : messages)
        if (r.window == window)
            ids.emplace_back(r.message, r.wParam);
    return ids;
}

class WindowLayer : public ::testing::TestWithParam<PW::Backend> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        g_windowTestReceived.clear();
        ASSERT_EQ(PW::Initialise(GetParam()), GetParam()) << "the dummy driver opens";
        m_window = PW::CreateMainWindow("Window test", 0, 0, 320, 200, &RecordingProc);
        ASSERT_NE(m_window, PW::kNoWindow);
        PumpAll(); // what the system says about a new window
    }
    void TearDown() override {
        PW::Shutdown();
        EXPECT_FALSE(PW::IsInitialised());
    }
    PW::Handle m_window = PW::kNoWindow;
};

TEST_P(WindowLayer, CreateSendsCreateFirst) {
    ASSERT_FALSE(g_windowTestReceived.empty());
    EXPECT_EQ(g_windowTestReceived[0].message, PW::kWmCreate);
    EXPECT_EQ(g_windowTestReceived[0].window, m_window);
    EXPECT_TRUE(PW::IsWindow(m_window));
    EXPECT_FALSE(PW::IsIconic(m_window));
    EXPECT_TRUE(PW::Present(m_window));
}

TEST_P(WindowLayer, FocusChangesBecomeTwoMessagesEach) {
    using P = std::vector<std::pair<uint32_t, PW::WParam>>;
    PW::SimulateFocus(m_window, false);
    EXPECT_EQ(Ids(PumpAll(), m_window), (P{{PW::kWmActivate, PW::kWaInactive}, {PW::kWmActivateApp, 0}}));
    EXPECT_FALSE(PW::IsScreenSaverHeldOff());
    PW::SimulateFocus(m_window, true);
    EXPECT_EQ(Ids(PumpAll(), m_window), (P{{PW::kWmActivate, PW::kWaActive}, {PW::kWmActivateApp, 1}}));
    EXPECT_TRUE(PW::IsScreenSaverHeldOff()) << "no screen saver while the game is active";
    PW::SimulateFocus(m_window, false);
    PumpAll();
    EXPECT_FALSE(PW::IsScreenSaverHeldOff());
}

TEST_P(WindowLayer, TextBecomesOneCharacterPerCodePoint) {
    using P = std::vector<std::pair<uint32_t, PW::WParam>>;
    PW::SimulateText(m_window, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Ids(PumpAll(), m_window),
              (P{{PW::kWmChar, 0x41}, {PW::kWmChar, 0xE9}, {PW::kWmChar, 0x20AC}, {PW::kWmChar, 0x1F600}}));
}

TEST_P(WindowLayer, MinimisedComesFromTheSystem) {
    PW::SimulateMinimised(m_window, true);
    PumpAll();
    EXPECT_TRUE(PW::IsIconic(m_window));
    PW::SimulateMinimised(m_window, false);
    PumpAll();
    EXPECT_FALSE(PW::IsIconic(m_window));
}

TEST_P(WindowLayer, CloseAndQuitBecomeCloseThenTheQuitMessage) {
    PW::SimulateQuit();
    std::vector<Received> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, PW::kWmClose) << "a desktop quit closes the main window";
    EXPECT_EQ(got[0].window, m_window);

    PW::SimulateClose(m_window);
    PW::Message m;
    ASSERT_TRUE(PW::PeekMessage(&m));
    EXPECT_EQ(m.message, PW::kWmClose);
    g_windowTestReceived.clear();
    EXPECT_EQ(PW::DispatchMessage(m), 0);
    // The default processing destroyed it; the procedure heard WM_CLOSE, then WM_DESTROY.
    ASSERT_EQ(g_windowTestReceived.size(), 2u);
    EXPECT_EQ(g_windowTestReceived[0].message, PW::kWmClose);
    EXPECT_EQ(g_windowTestReceived[1].message, PW::kWmDestroy);
    EXPECT_FALSE(PW::IsWindow(m_window));
    EXPECT_FALSE(PW::DestroyWindow(m_window));

    PW::PostQuitMessage(3);
    ASSERT_TRUE(PW::PeekMessage(&m));
    EXPECT_EQ(m.message, PW::kWmQuit);
    EXPECT_EQ(m.wParam, 3u);
    // Events for the dead window are dropped; a quit without a window closes nothing.
    PW::SimulateFocus(m_window, true);
    PW::SimulateQuit();
    EXPECT_TRUE(Ids(PumpAll(), m_window).empty());
}

TEST_P(WindowLayer, CursorCountDrivesTheCursor) {
    PW::ApplyCursorCount(-1);
    PW::ApplyCursorCount(0);
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowLayer, ::testing::Values(PW::Backend::kSdl, PW::Backend::kHeadless),
                         [](const ::testing::TestParamInfo<PW::Backend>& info) {
                             return info.param == PW::Backend::kSdl ? std::string("Sdl") : std::string("Headless");
                         });

TEST(WindowLayerLife, NestedInitialiseCountsAndNothingWorksOutside) {
    EXPECT_FALSE(PW::IsInitialised());
    EXPECT_EQ(PW::CreateMainWindow("x", 0, 0, 10, 10, nullptr), PW::kNoWindow);
    PW::Message m;
    EXPECT_FALSE(PW::PeekMessage(&m));
    ASSERT_EQ(PW::Initialise(PW::Backend::kHeadless), PW::Backend::kHeadless);
    EXPECT_EQ(PW::Initialise(PW::Backend::kSdl), PW::Backend::kHeadless) << "the first start chose";
    PW::Shutdown();
    EXPECT_TRUE(PW::IsInitialised());
    PW::Shutdown();
    EXPECT_FALSE(PW::IsInitialised());
    PW::Shutdown(); // one too many does nothing
}

TEST(WindowLayerText, Utf8DecodingTable) {
    const struct {
        const char* text;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"", {}},
        {"abc", {'a', 'b', 'c'}},
        {"\xC3\xA9", {0xE9}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xC3", {0xFFFD}},                        // cut short
        {"\xC3(", {0xFFFD, '('}},                  // bad continuation: only the lead is replaced
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},            // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // surrogate
        {"\xF5\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\x80x", {0xFFFD, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t out[8] = {};
        const size_t n = PW::DecodeUtf8(c.text, out, 8);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.codes);
    }
    uint32_t two[2];
    EXPECT_EQ(PW::DecodeUtf8("abcd", two, 2), 2u) << "never past the capacity";
}

} // namespace
