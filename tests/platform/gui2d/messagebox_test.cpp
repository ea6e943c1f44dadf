#include "platform/gui2d/messagebox.h"

#include "platform/gui2d/gui2dtest.h"
#include "platform/gui2d/shellopen.h"

#include <gtest/gtest-spi.h>

namespace {

using namespace Platform::Gui2d;
using namespace Gui2dTest;

using Gui2dMessageBox = Gui2dFixture;

TEST_F(Gui2dMessageBox, ScriptedBoxesAnswerInOrderAndAreRecorded) {
    script.answers = {BoxAnswer::Yes, BoxAnswer::Cancel};
    EXPECT_EQ(ShowMessageBox(0, u"Keep saves online?", u"Norwend Game Launcher", BoxFlag::YesNoCancel),
              BoxAnswer::Yes);
    EXPECT_EQ(ShowMessageBox(0, "Error no -gameexe specified on command line", "ERROR", BoxFlag::Ok),
              BoxAnswer::Cancel);
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[0].text, u"Keep saves online?");
    EXPECT_EQ(script.shown[0].caption, u"Norwend Game Launcher");
    EXPECT_EQ(script.shown[0].flags, BoxFlag::YesNoCancel);
    EXPECT_EQ(script.shown[1].caption, u"ERROR");
}

TEST_F(Gui2dMessageBox, AnUnscriptedBoxFailsTheTestInsteadOfBlocking) {
    int32_t answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = ShowMessageBox(0, u"Surprise", u"Caption", BoxFlag::OkCancel),
                            "unscripted message box: Caption: Surprise");
    EXPECT_EQ(answer, BoxAnswer::Cancel);
}

TEST_F(Gui2dMessageBox, ABoxWithoutADisplayIsLoggedAndChangesNothing) {
    SetMessageBoxScript(nullptr);
    // Keep SDL from reaching a real display through its fallbacks.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    struct Case {
        uint32_t flags;
        int32_t answer;
    } cases[] = {{BoxFlag::Ok, BoxAnswer::Ok},
                 {BoxFlag::OkCancel | BoxFlag::IconInformation, BoxAnswer::Cancel},
                 {BoxFlag::YesNoCancel, BoxAnswer::Cancel},
                 {BoxFlag::YesNo, BoxAnswer::No}};
    for (const Case& c : cases) {
        Logs().clear();
        EXPECT_EQ(ShowMessageBox(0, "failed to start proxy instance", "Launcher", c.flags), c.answer);
        EXPECT_TRUE(Logged(LogLevel::Error, "Launcher: failed to start proxy instance"));
    }
}

TEST(Gui2dShellOpen, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    SetWebAddressRecorder(&opened);
    struct Case {
        std::string address;
        bool opens;
    } cases[] = {
        {"https://example.invalid/login/Login.aspx?lang=en-US&genomeId=", true},
        {"HTTP://example.invalid/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https://example.invalid/\n--new-window", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenWebAddress(c.address), c.opens) << c.address;
    EXPECT_TRUE(OpenWebAddress(u"https://example.invalid/ü"));
    SetWebAddressRecorder(nullptr);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], cases[0].address);
    EXPECT_EQ(opened[2], "https://example.invalid/\xC3\xBC");
}

} // namespace
