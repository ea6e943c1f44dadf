#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcherpagetest.h"
#include "launchertest.h"
#include "platform/gui2d/windowmanager.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/common/commandline.h"
#include "qv/launcher/button.h"
#include "qv/launcher/gamestartsettings.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/pagehelpers.h"

namespace {

namespace Gui = Platform::Gui2d;
using namespace qv::launcher;
using qv::common::Str16;
using qv::sorvanedll::ScriptedService;
using qv::sorvanedll::ServiceRecord;

std::u16string Key(const char16_t* key)
{
    return LocalText(key);
}

std::u16string Countdown(int n)
{
    Str16 text(LocalText(u"Launcher.LaunchingPage.Countdown"));
    text.Replace(u"__REPLACE__", Str16(std::to_string(n).c_str()).GetBuffer());
    return text.GetBuffer();
}

class LaunchingPageTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        LauncherPageTest::InstallLauncherData(folder);
        qv::sorvanedll::SetServiceBackend(&service);
        qv::sorvanedll::SetSaveFolder((folder + "/saves").c_str());
        service.SetDefault("ListSaves", {});
        service.SetDefault("PutSave", {});
        service.SetDefault("LogOut", {});
        setenv("FAKEGAME_RECORD", (folder + "/game.txt").c_str(), 1);
        proxy = std::make_unique<qv::sorvanedll::Proxy>(nullptr);
        ASSERT_TRUE(proxy->Start());
        session = std::make_unique<qv::sorvanedll::SorvaneSession>();
        Rebuild();
    }
    // A fresh window and page: a page whose game has ended stays in that state.
    void Rebuild()
    {
        if (page)
            page->JoinGameWaiter();
        window.reset();
        page.reset();
        window = std::make_unique<PagedComponent>();
        page = std::make_unique<LaunchingPage>(proxy.get());
        page->SetSession(session.get());
        page->SetQuickLaunch(0);
        UseGame(LauncherPageTest::BuildDir() + "/fakegame", folder);
        window->AddPage(page.get());
    }
    void TearDown() override
    {
        page->JoinGameWaiter();
        page.reset();
        window.reset();
        session.reset();
        proxy.reset();
        unsetenv("FAKEGAME_RECORD");
        qv::sorvanedll::SetSaveFolder(nullptr);
        qv::sorvanedll::SetServiceBackend(nullptr);
        LauncherFixture::TearDown();
    }
    void UseGame(const std::string& exe, const std::string& workingFolder)
    {
        std::vector<Str16> words{Str16(u"launcher"), Str16(u"-nob64")};
        for (const std::string& pair : {std::string("-gameexe"), exe, std::string("-gameargs"), std::string("mygame"),
                                        std::string("-gamewdir"), workingFolder}) {
            if (!pair.empty())
                words.push_back(Str16(pair.c_str()));
        }
        settings = std::make_unique<GameStartSettings>(qv::common::CommandLine(words));
        page->SetGameStartSettings(settings.get());
    }
    void Enter() { ASSERT_TRUE(window->SwitchToPage(LaunchingPage::kName)); }
    void Frame()
    {
        window->Tick();
        session->Update();
    }
    void Advance(uint32_t milliseconds) { LauncherTest::Clock() += milliseconds; }
    std::u16string Text() const { return page->GetText().GetBuffer(); }
    std::u16string Title() const { return page->GetTitleText().GetBuffer(); }
    // Frames until the waiter has seen the game end (real time, bounded).
    bool WaitForGameEnd()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!page->IsGameEnded() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        return page->IsGameEnded();
    }

    ScriptedService service;
    std::unique_ptr<qv::sorvanedll::Proxy> proxy;
    std::unique_ptr<qv::sorvanedll::SorvaneSession> session;
    std::unique_ptr<PagedComponent> window;
    std::unique_ptr<LaunchingPage> page;
    std::unique_ptr<GameStartSettings> settings;
};

TEST_F(LaunchingPageTest, CountsDownBySecondStartsTheGameAndEndsOnceUploaded)
{
    Enter();
    EXPECT_EQ(Text(), Countdown(5));
    Frame();  // the download answer arrives
    std::vector<std::u16string> texts;
    for (int second = 1; second <= 5; ++second) {
        Advance(999);
        Frame();
        EXPECT_EQ(page->GetCountdown(), 6 - second) << "no step before the second is full";
        Advance(1);
        Frame();
        texts.push_back(Text());
        EXPECT_TRUE(page->GetPlayButton()->IsVisible());
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{Countdown(4), Countdown(3), Countdown(2),
                                                   Key(u"Launcher.LaunchingPage.CountdownOneSec"),
                                                   Key(u"Launcher.LaunchingPage.CountdownOneSec")}));
    EXPECT_EQ(page->GetCountdown(), 0);
    EXPECT_EQ(page->GetGamePid(), -1);
    Frame();  // the frame after 0 starts the game
    EXPECT_EQ(page->GetCountdown(), -1);
    EXPECT_GT(page->GetGamePid(), 0);
    EXPECT_TRUE(Gui::IsMinimized(window->GetWindow()));
    EXPECT_FALSE(page->GetPlayButton()->IsVisible());
    EXPECT_FALSE(page->GetLogOutButton()->IsVisible());
    EXPECT_TRUE(page->GetDisabledLogOutButton()->IsVisible());
    ASSERT_TRUE(WaitForGameEnd());
    EXPECT_EQ(service.CountCalls("PutSave"), 0u);  // nothing saved: in sync at once
    Frame();
    EXPECT_TRUE(page->myQuitRequested);
    EXPECT_TRUE(page->GetCloseButton()->IsVisible());
    EXPECT_EQ(page->GetMinimizeButton()->GetRect().x, 487);
    const std::string record = LauncherPageTest::ReadWholeFile(folder + "/game.txt");
    EXPECT_NE(record.find("argv[0]=mygame\n"), std::string::npos) << record;
    EXPECT_NE(record.find("cwd=" + folder + "\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("fd="), std::string::npos) << record;
}

TEST_F(LaunchingPageTest, CountdownPausesWhileDownloadsArePending)
{
    service.Queue("ListSaves", {}, ScriptedService::kHeld);
    Enter();
    for (int i = 0; i < 3; ++i) {
        Advance(1000);
        Frame();
        EXPECT_EQ(page->GetCountdown(), 5);
        EXPECT_EQ(Text(), Key(u"Launcher.Savegames.Downloading"));
        EXPECT_EQ(Title(), Key(u"Launcher.LaunchingPage.SavegameSyncTitle"));
        EXPECT_FALSE(page->GetPlayButton()->IsVisible());
    }
    service.Release();
    Frame();
    Frame();
    EXPECT_EQ(page->GetCountdown(), 4);  // the timer kept running: the next step is due
    EXPECT_EQ(Text(), Countdown(4));
}

TEST_F(LaunchingPageTest, QuickLaunchStartsOnTheFirstFrameWhileDownloading)
{
    page->SetQuickLaunch(1);
    service.Queue("ListSaves", {}, ScriptedService::kHeld);
    Enter();
    Frame();
    EXPECT_EQ(page->GetCountdown(), -1);
    EXPECT_GT(page->GetGamePid(), 0);
    ASSERT_TRUE(WaitForGameEnd());
}

TEST_F(LaunchingPageTest, MissingGameValuesShowTheirBoxThenUploadAndEnd)
{
    struct Case {
        std::string exe, folder;
        const char16_t* box;
    } cases[] = {
        {"", "x", u"Error no -gameexe specified on command line"},
        {"x", "", u"Error no -gamewdir specified on command line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe + "|" + c.folder);
        Rebuild();
        UseGame(c.exe.empty() ? "" : LauncherPageTest::BuildDir() + "/fakegame", c.folder.empty() ? "" : folder);
        page->SetQuickLaunch(1);
        script.answers.push_back(Gui::BoxAnswer::Ok);
        script.shown.clear();
        Enter();
        Frame();
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].text, c.box);
        EXPECT_EQ(script.shown[0].caption, u"ERROR");
        EXPECT_TRUE(page->IsGameEnded());
        EXPECT_EQ(page->GetGamePid(), -1);
        Frame();
        EXPECT_TRUE(page->myQuitRequested);
    }
}

TEST_F(LaunchingPageTest, MissingProgramLogsAtErrorAndEndsAsAfterTheGame)
{
    UseGame(folder + "/no-such-game", folder);
    page->SetQuickLaunch(1);
    LauncherPageTest::LogCapture log;
    Enter();
    Frame();
    EXPECT_TRUE(page->IsGameEnded());
    EXPECT_TRUE(log.Contains("ERROR") && log.Contains("starting the game failed, error = 2"));
    Frame();
    EXPECT_TRUE(page->myQuitRequested);
}

TEST_F(LaunchingPageTest, PlayAfterADownloadFailureStartsAtOnceAndClearsTheRedText)
{
    service.QueueFailure("ListSaves");
    Enter();
    Frame();
    Frame();
    EXPECT_TRUE(page->IsSaveSyncFailed());
    EXPECT_EQ(Text(), Key(u"Launcher.ErrorStrings.SavegameDownloadFail"));
    EXPECT_EQ(page->GetTextColour(), MakeLabelColour(170, 0, 0));
    EXPECT_TRUE(page->GetPlayButton()->IsVisible());
    page->OnClick(page->GetPlayButton(), 0);
    EXPECT_FALSE(page->IsSaveSyncFailed());
    EXPECT_EQ(page->GetTextColour(), MakeLabelColour(100, 100, 100));
    EXPECT_EQ(page->GetCountdown(), -1);
    EXPECT_GT(page->GetGamePid(), 0);
    ASSERT_TRUE(WaitForGameEnd());
}

TEST_F(LaunchingPageTest, LogInOutcomesThreeOneZero)
{
    page->SetLoggingIn(true);
    Enter();
    EXPECT_EQ(service.CountCalls("ListSaves"), 0u);
    Frame();
    EXPECT_EQ(Text(), Key(u"Launcher.LaunchingPage.LoggingIn"));
    busy.Set(true);
    page->OnLoginOutcome(LoginHelper::kOutcomeLoggedIn, u"");
    EXPECT_FALSE(busy.Get());
    EXPECT_FALSE(page->IsLoggingIn());
    EXPECT_EQ(service.CountCalls("ListSaves"), 1u);

    script.answers.push_back(Gui::BoxAnswer::Ok);
    page->OnLoginOutcome(LoginHelper::kOutcomeRefused, u"");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].text, Key(u"Launcher.Login.LogInFailed"));
    EXPECT_EQ(script.shown[0].caption, Key(u"Launcher.Login.LogInFailedCaption"));
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LoginPage");
    EXPECT_FALSE(page->mySwitchHandled);

    page->mySwitchHandled = true;
    script.answers.push_back(Gui::BoxAnswer::Ok);
    page->OnLoginOutcome(LoginHelper::kOutcomeFailed, u"");
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[1].caption, u"Norwend Game Launcher");
    EXPECT_EQ(script.shown[1].text, Key(u"Launcher.ErrorStrings.FailedToConnect"));
    EXPECT_FALSE(page->mySwitchHandled);

    // After this page's log-out a failed log-in is not reported.
    page->mySwitchHandled = true;
    page->OnLogOut(1);
    page->mySwitchHandled = true;
    page->OnLoginOutcome(LoginHelper::kOutcomeFailed, u"");
    EXPECT_EQ(script.shown.size(), 2u);
    EXPECT_TRUE(page->mySwitchHandled);
}

TEST_F(LaunchingPageTest, AfterASyncFailureALogOutAndLogInCountDownBySecondAgain)
{
    service.QueueFailure("ListSaves");
    Enter();
    Frame();
    Frame();
    ASSERT_TRUE(page->IsSaveSyncFailed());
    EXPECT_EQ(page->GetCountdownTimer().myPeriod, 0u);
    page->OnClick(page->GetLogOutButton(), 0);
    Frame();  // the log-out answer
    EXPECT_TRUE(page->IsLoggingIn());
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LoginPage");
    page->mySwitchHandled = true;
    // The user logs in again: the page is entered once more and hears the outcome.
    page->OnEnter(window.get(), nullptr);
    page->OnLoginOutcome(LoginHelper::kOutcomeLoggedIn, u"");
    Frame();  // downloads answered
    for (int frame = 0; frame < 5; ++frame) {
        Advance(1);
        Frame();
    }
    EXPECT_EQ(page->GetCountdown(), 5);
    Advance(1000);
    Frame();
    EXPECT_EQ(page->GetCountdown(), 4);
}

TEST_F(LaunchingPageTest, TheGameEndIsSeenByTheNextUpdateOnlyAndUploadsOnce)
{
    // The game outlives the test's own end report, so only that one counts here.
    setenv("FAKEGAME_SLEEP_MS", "1500", 1);
    page->SetQuickLaunch(1);
    Enter();
    Frame();
    unsetenv("FAKEGAME_SLEEP_MS");
    ASSERT_GT(page->GetGamePid(), 0);
    Frame();
    EXPECT_EQ(Text(), Key(u"Launcher.LaunchingPage.GameRunning"));
    mkdir((folder + "/saves").c_str(), 0700);
    FILE* save = std::fopen((folder + "/saves/slot1").c_str(), "w");
    std::fputs("data", save);
    std::fclose(save);
    service.Queue("PutSave", {}, ScriptedService::kHeld);
    page->OnGameProcessExit();  // as the waiter thread does
    page->OnGameProcessExit();
    EXPECT_FALSE(page->IsGameEnded());
    EXPECT_EQ(service.CountCalls("PutSave"), 0u);
    Frame();
    EXPECT_TRUE(page->IsGameEnded());
    EXPECT_EQ(Text(), Key(u"Launcher.Savegames.Uploading"));
    EXPECT_FALSE(page->myQuitRequested);
    Frame();
    EXPECT_EQ(service.CountCalls("PutSave"), 1u);
    service.Release();
    Frame();
    Frame();
    EXPECT_TRUE(page->myQuitRequested);
    EXPECT_EQ(service.CountCalls("PutSave"), 1u);
}

TEST_F(LaunchingPageTest, ToggleSaveOnlineAsksAndSavesOnlyOnYes)
{
    script.answers = {Gui::BoxAnswer::No};
    page->ToggleSaveOnline();
    EXPECT_TRUE(GetSaveOnline());
    EXPECT_EQ(script.shown.back().text, Key(u"Launcher.Savegames.DisableQuestion"));
    script.answers = {Gui::BoxAnswer::Yes, Gui::BoxAnswer::Ok};
    page->ToggleSaveOnline();
    EXPECT_FALSE(GetSaveOnline());
    EXPECT_EQ(script.shown.back().text, Key(u"Launcher.Savegames.Notice"));
    script.answers = {Gui::BoxAnswer::Cancel};
    page->ToggleSaveOnline();
    EXPECT_EQ(script.shown.back().text, Key(u"Launcher.Savegames.EnableQuestion"));
    EXPECT_FALSE(GetSaveOnline());
}

TEST(GameArguments, WindowsRulesAsIs)
{
    struct Case {
        const char16_t* line;
        std::vector<std::string> words;
    } cases[] = {
        {u"game.exe -a b", {"game.exe", "-a", "b"}},
        {u"\"C:\\My Game\\g.exe\" x", {"C:\\My Game\\g.exe", "x"}},
        {u"g \"two words\" \\\"q\\\" a\\\\\"b c\"", {"g", "two words", "\"q\"", "a\\b c"}},
        {u"g a\\\\b \"x\"\"y\"", {"g", "a\\\\b", "x\"y"}},
        {u"g\t  tail  ", {"g", "tail"}},
        {u"\u00e4 \u00f6", {"\xC3\xA4", "\xC3\xB6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.line)));
        EXPECT_EQ(SplitGameArguments(c.line), c.words);
    }
}

} // namespace
