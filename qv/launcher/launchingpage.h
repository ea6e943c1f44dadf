#pragma once
// The last page of a launcher run: waits for the online save games, counts down, starts
// the game, minimises the launcher while it runs, and once the game has ended lets the
// online API library upload the save games and ends the launcher when they are in sync.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/spawn.h"
#include "platform/sorvaneapi/sorvaneapi.h"
#include "qv/common/str.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/page.h"
#include "qv/launcher/pagehelpers.h"
#include "qv/launcher/uistate.h"
#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {

class Button;
class Font;
class GameStartSettings;
class Image;
class Label;
class PagedComponent;

// The words of a command line under the Windows rules (the first word ends at a blank or
// its closing quote; later words honour backslashes before quotes), as UTF-8.
std::vector<std::string> SplitGameArguments(const char16_t* commandLine);

class LaunchingPage : public Page,
                      public qv::sorvanedll::ILogOutListener,
                      public WidgetContainer::ClickCallback,
                      public LoginHelper::ILoginOutcomeListener,
                      public qv::sorvanedll::ISavegameSyncCallback {
public:
    static constexpr const char* kName = "LaunchingPage";
    static constexpr unsigned kCountdownPeriod = 1000;
    static constexpr int32_t kCountdownStart = 5;

    explicit LaunchingPage(qv::sorvanedll::Proxy* proxy);
    ~LaunchingPage() override;

    // Test seams: what the page uses instead of the process's session, game values and
    // "quicklaunch" switch. Null restores the process's.
    void SetSession(qv::sorvanedll::SorvaneSession* session) { mySession = session; }
    void SetGameStartSettings(const GameStartSettings* settings) { mySettings = settings; }
    void SetQuickLaunch(int quickLaunch) { myQuickLaunchOverride = quickLaunch; }

    void Init(PagedComponent* window) override;
    void OnLeave(PagedComponent*) override {}
    void OnEnter(PagedComponent* window, Page* previous) override;
    void Update() override;
    void Paint(Surface& surface) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    void OnMouseUp(int32_t x, int32_t y) override;

    void SetUserName(const char16_t* name);
    void SetLoggingIn(bool loggingIn) { myLoggingIn = loggingIn; }
    void StartOpeningTween();
    void StartGame();
    // Runs on the waiter's thread: only marks the end for the next Update.
    void OnGameProcessExit();
    void ToggleSaveOnline();

    void OnLoginOutcome(int32_t code, const char16_t* text) override;
    void OnLogOut(uint32_t id) override;
    void OnRequestFailed(uint32_t id) override;
    void OnSavegameSyncFailed() override;
    void OnClick(Widget* clicked, int index) override;

    // What tests look at.
    int32_t GetCountdown() const { return myCountdown; }
    bool IsGameEnded() const { return myGameEnded; }
    bool IsLoggingIn() const { return myLoggingIn; }
    bool IsSaveSyncFailed() const { return mySaveSyncFailed; }
    const IntervalTimer& GetCountdownTimer() const { return myCountdownTimer; }
    const qv::common::Str16& GetTitleText() const;
    const qv::common::Str16& GetText() const;
    uint32_t GetTextColour() const;
    int32_t GetGamePid() const { return myGamePid; }
    Button* GetPlayButton() const { return myPlay; }
    Button* GetDisabledPlayButton() const { return myDisabledPlay; }
    Button* GetLogOutButton() const { return myLogOut; }
    Button* GetDisabledLogOutButton() const { return myDisabledLogOut; }
    Button* GetMinimizeButton() const { return myMinimize; }
    Button* GetCloseButton() const { return myClose; }
    Button* GetSettingsButton() const { return mySettingsButton; }
    const Label* GetUserNameLabel() const { return myUserName; }
    const OpeningTween& GetTween() const { return myTween; }
    // Waits for the waiter thread (tests).
    void JoinGameWaiter();

private:
    bool IsQuickLaunch() const;
    qv::sorvanedll::SorvaneSession* Session() const;
    const GameStartSettings* Settings() const;
    void ShowCountdown();
    void SetTitle(const char16_t* key);
    void SetTextKey(const char16_t* key);
    void ShowPlay(bool play);
    void ShowLogOut(bool logOut);

    qv::sorvanedll::Proxy* myProxy;
    PagedComponent* myOwner = nullptr;
    bool myGameEnded = false;
    bool myLoggingIn = false;
    bool mySaveSyncFailed = false;
    bool myLoggedOut = false;
    OpeningTween myTween;
    WidgetContainer myContainer;
    qv::common::Str16 myCountdownTemplate;
    IntervalTimer myCountdownTimer;
    int32_t myCountdown = kCountdownStart;
    Image* myBackground = nullptr;
    Image* myHeader1 = nullptr;
    Image* myHeader2 = nullptr;
    std::unique_ptr<Font> myUserFont;
    std::unique_ptr<Font> myTitleFont;
    std::unique_ptr<Font> myTextFont;
    std::unique_ptr<Font> myButtonFont;
    Label* myUserName = nullptr;
    Label* myTitle = nullptr;
    Label* myText = nullptr;
    Button* myMinimize = nullptr;
    Button* myClose = nullptr;
    Button* mySettingsButton = nullptr;
    Button* myLogOut = nullptr;
    Button* myDisabledLogOut = nullptr;
    Button* myPlay = nullptr;
    Button* myDisabledPlay = nullptr;
    // The game process: its waiter, and the end it reports to the UI thread.
    std::unique_ptr<Platform::ChildWaiter> myWaiter;
    std::atomic<bool> myGameProcessExited{false};
    int32_t myGamePid = -1;
    qv::sorvanedll::SorvaneSession* mySession = nullptr;
    const GameStartSettings* mySettings = nullptr;
    int myQuickLaunchOverride = -1;
};

} // namespace qv::launcher
