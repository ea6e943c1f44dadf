#include "qv/launcher/launchingpage.h"

#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/common/commandline.h"
#include "qv/common/logger.h"
#include "qv/launcher/button.h"
#include "qv/launcher/font.h"
#include "qv/launcher/gamestartsettings.h"
#include "qv/launcher/image.h"
#include "qv/launcher/label.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/pagedcomponent.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;
using qv::common::Str8;

namespace {

const uint32_t kLaunchingGrey = MakeLabelColour(100, 100, 100);
const uint32_t kLaunchingRed = MakeLabelColour(170, 0, 0);

std::string LaunchingUtf8(const Str16& text)
{
    return Gui::Utf16ToUtf8(std::u16string(text.GetBuffer()));
}

bool IsArgumentBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::vector<std::string> SplitGameArguments(const char16_t* commandLine)
{
    std::vector<std::string> words;
    if (!commandLine)
        return words;
    const std::u16string line(commandLine);
    size_t i = 0;
    // The program word: up to a blank, or quoted without escapes.
    std::u16string word;
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"')
            word += line[i++];
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && !IsArgumentBlank(line[i]))
            word += line[i++];
    }
    words.push_back(Gui::Utf16ToUtf8(word));
    for (;;) {
        while (i < line.size() && IsArgumentBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        word.clear();
        bool quoted = false;
        while (i < line.size() && (quoted || !IsArgumentBlank(line[i]))) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                word.append(slashes / 2, u'\\');
                if (slashes % 2) {
                    word += u'"';
                    ++i;
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    word += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word.append(slashes, u'\\');
                if (i < line.size() && (quoted || !IsArgumentBlank(line[i])))
                    word += line[i++];
            }
        }
        words.push_back(Gui::Utf16ToUtf8(word));
    }
    return words;
}

LaunchingPage::LaunchingPage(qv::sorvanedll::Proxy* proxy) : myProxy(proxy)
{
    myName = kName;
    myCountdownTimer.myPeriod = kCountdownPeriod;
    if (myProxy)
        myProxy->SetSavegameSyncCallback(this);
}

LaunchingPage::~LaunchingPage()
{
    JoinGameWaiter();
}

void LaunchingPage::JoinGameWaiter()
{
    myWaiter.reset();
}

bool LaunchingPage::IsQuickLaunch() const
{
    if (myQuickLaunchOverride >= 0)
        return myQuickLaunchOverride != 0;
    return qv::common::CommandLine::GetInstance()->HasSwitch("quicklaunch");
}

qv::sorvanedll::SorvaneSession* LaunchingPage::Session() const
{
    return mySession ? mySession : GetSession();
}

const GameStartSettings* LaunchingPage::Settings() const
{
    return mySettings ? mySettings : GameStartSettings::GetInstance();
}

void LaunchingPage::Init(PagedComponent* window)
{
    myOwner = window;
    myBackground = AddPageImage(myContainer, "pages\\common\\small-background.png", 0, 0, false);
    myWidth = myBackground->GetWidth() > 0 ? myBackground->GetWidth() : 0;
    myHeight = myBackground->GetHeight() > 0 ? myBackground->GetHeight() : 0;
    myContainer.SetRect(Rect{0, 0, myWidth, myHeight});
    myHeader1 = AddPageImage(myContainer, "pages\\common\\minimize-close-background.png", 485, 0);
    myHeader2 = AddPageImage(myContainer, "pages\\common\\minimize-close-background2.png", 459, 0);
    myHeader2->SetVisible(false);
    AddPageImage(myContainer, "pages\\common\\user-icon.png", 15, 7);
    AddPageImage(myContainer, "pages\\common\\cover.png", 24, 49);
    AddPageImage(myContainer, "pages\\common\\bg-small-buttons.png", 182, 146);

    myUserFont = std::make_unique<Font>("Arial", Font::kBold, 15);
    myTitleFont = std::make_unique<Font>("Arial", Font::kBold, 17);
    myTextFont = std::make_unique<Font>("Arial", 0, 14);
    myButtonFont = std::make_unique<Font>("Arial", Font::kBold, 16);

    myUserName = new Label(u"", myUserFont.get(), MakeLabelColour(120, 120, 120));
    myContainer.Add(myUserName, 40, 8);
    myTitle = new Label(LocalText(u"Launcher.LaunchingPage.Launching"), myTitleFont.get(), kLaunchingGrey);
    myContainer.Add(myTitle, 190, 60);
    myCountdownTemplate = LocalText(u"Launcher.LaunchingPage.Countdown");
    Str16 first(myCountdownTemplate);
    first.Replace(u"__REPLACE__", u"5");
    myText = new WrapLabel(300, myTextFont.get(), first.GetBuffer(), kLaunchingGrey);
    myContainer.Add(myText, 190, 80);

    myMinimize = AddPageButton(myContainer, "buttons\\minimize.but", 513, 2, this);
    myClose = AddPageButton(myContainer, "buttons\\close.but", 513, 2, this);
    myClose->SetVisible(false);
    mySettingsButton = AddPageButton(myContainer, "buttons\\settings.but", 487, 2, this);

    const uint32_t white = MakeLabelColour(255, 255, 255);
    const uint32_t normal = MakeLabelColour(110, 110, 110);
    const uint32_t dim = MakeLabelColour(180, 180, 180);
    Font* font = myButtonFont.get();
    myLogOut = AddPageButton(myContainer, "pages\\common\\smallbutton.but", 183, 147, this);
    myLogOut->SetCaption(MakePageCaption(u"Launcher.LaunchingPage.Logout", font, normal, white, white, white));
    myDisabledLogOut = AddPageButton(myContainer, "pages\\common\\disabled-smallbutton.but", 183, 147, nullptr);
    myDisabledLogOut->SetCaption(MakePageCaption(u"Launcher.LaunchingPage.Logout", font, dim, white, white, white));
    myDisabledLogOut->SetVisible(false);
    myPlay = AddPageButton(myContainer, "pages\\common\\smallbutton.but", 340, 147, this);
    myPlay->SetCaption(MakePageCaption(u"Launcher.LaunchingPage.Playnow", font, normal, white, white, white));
    myDisabledPlay = AddPageButton(myContainer, "pages\\common\\disabled-smallbutton.but", 340, 147, nullptr);
    myDisabledPlay->SetCaption(MakePageCaption(u"Launcher.LaunchingPage.Playnow", font, dim, white, white, white));
}

void LaunchingPage::ShowPlay(bool play)
{
    myPlay->SetVisible(play);
    myDisabledPlay->SetVisible(!play);
}

void LaunchingPage::ShowLogOut(bool logOut)
{
    myLogOut->SetVisible(logOut);
    myDisabledLogOut->SetVisible(!logOut);
}

void LaunchingPage::ShowCountdown()
{
    Str16 text(myCountdownTemplate);
    Str16 number;
    number.Format("%d", int(myCountdown));
    text.Replace(u"__REPLACE__", number.GetBuffer());
    myText->SetText(text.GetBuffer());
}

void LaunchingPage::SetTitle(const char16_t* key)
{
    myTitle->SetText(LocalText(key));
}

void LaunchingPage::SetTextKey(const char16_t* key)
{
    myText->SetText(LocalText(key));
}

const Str16& LaunchingPage::GetTitleText() const
{
    return myTitle->GetText();
}

const Str16& LaunchingPage::GetText() const
{
    return myText->GetText();
}

uint32_t LaunchingPage::GetTextColour() const
{
    return myText->GetColour();
}

void LaunchingPage::OnEnter(PagedComponent*, Page* previous)
{
    myCountdown = IsQuickLaunch() ? 0 : kCountdownStart;
    // A save-sync failure stopped the period; a new visit counts by the second again.
    myCountdownTimer.myPeriod = kCountdownPeriod;
    myCountdownTimer.myLastFiring = Gui::GetTickCount();
    ShowPlay(false);
    ShowLogOut(true);
    myLoggedOut = false;
    mySaveSyncFailed = false;
    if (previous)
        CentreOnPage(*this, *previous);
    ShowCountdown();
    myText->SetColour(kLaunchingGrey);
    if (!myLoggingIn && myProxy)
        myProxy->StartSavegameSync(0, nullptr);
}

void LaunchingPage::StartOpeningTween()
{
    myTween.myTarget[0] = 300;
    myTween.myTarget[1] = 300;
    myTween.myTarget[2] = myWidth;
    myTween.myTarget[3] = myHeight;
    myTween.myStart[0] = 300 + myWidth / 2;
    myTween.myStart[1] = 300 + myHeight / 2;
    myTween.myStart[2] = 0;
    myTween.myStart[3] = 0;
    myTween.myDuration = 300;
    myTween.myStartTick = Gui::GetTickCount();
    myTween.myActive = true;
}

void LaunchingPage::Update()
{
    // The game's end, seen by the waiter thread, is acted on here, once.
    if (myGameProcessExited.exchange(false)) {
        myGameEnded = true;
        if (myProxy)
            myProxy->StartProcessingSavegameSyncTasks();
    }
    myTween.Step(*this, Gui::GetTickCount());

    const bool inSync = myProxy && myProxy->IsSavegamesInSync();
    if (myLoggingIn) {
        SetTextKey(u"Launcher.LaunchingPage.LoggingIn");
        return;
    }
    if (mySaveSyncFailed) {
        SetTitle(u"Launcher.LaunchingPage.SavegameSyncTitle");
        SetTextKey(myGameEnded ? u"Launcher.ErrorStrings.SavegameUploadFail"
                               : u"Launcher.ErrorStrings.SavegameDownloadFail");
        myText->SetColour(kLaunchingRed);
        return;
    }
    if (myCountdown > 0 && !inSync) {
        SetTitle(u"Launcher.LaunchingPage.SavegameSyncTitle");
        SetTextKey(u"Launcher.Savegames.Downloading");
        if (myPlay->IsVisible())
            ShowPlay(false);
        return;
    }
    if (myGameEnded) {
        myClose->SetVisible(true);
        myMinimize->SetPosition(487, 2);
        mySettingsButton->SetPosition(461, 2);
        myHeader1->SetVisible(false);
        myHeader2->SetVisible(true);
        if (inSync) {
            myQuitRequested = true;
        } else {
            SetTitle(u"Launcher.LaunchingPage.SavegameSyncTitle");
            SetTextKey(u"Launcher.Savegames.Uploading");
        }
        return;
    }
    if (myCountdown == -1) {
        SetTitle(u"Launcher.LaunchingPage.GameRunningTitle");
        SetTextKey(u"Launcher.LaunchingPage.GameRunning");
        return;
    }
    if (myCountdown == 0) {
        myCountdown = -1;
        StartGame();
        ShowPlay(false);
        ShowLogOut(false);
        return;
    }
    if (myCountdownTimer.Elapsed()) {
        SetTitle(u"Launcher.LaunchingPage.Launching");
        --myCountdown;
        if (myCountdown == 1)
            SetTextKey(u"Launcher.LaunchingPage.CountdownOneSec");
        else if (myCountdown > 1)
            ShowCountdown();
        if (!myPlay->IsVisible())
            ShowPlay(true);
    }
}

void LaunchingPage::Paint(Surface& surface)
{
    myContainer.Draw(surface);
}

void LaunchingPage::OnMouseMove(int32_t x, int32_t y)
{
    myContainer.OnMouseMove(x, y);
}

bool LaunchingPage::OnMouseDown(int32_t x, int32_t y)
{
    return myContainer.OnMouseDown(x, y);
}

void LaunchingPage::OnMouseUp(int32_t x, int32_t y)
{
    myContainer.OnMouseUp(x, y);
}

void LaunchingPage::SetUserName(const char16_t* name)
{
    myUserName->SetText(name);
}

void LaunchingPage::StartGame()
{
    const GameStartSettings* settings = Settings();
    const char* missing = nullptr;
    if (settings->GetGameExe().IsEmpty())
        missing = "Error no -gameexe specified on command line";
    else if (settings->GetGameArgs().IsEmpty())
        missing = "Error no -gameargs specified on command line";
    else if (settings->GetGameWorkingDirectory().IsEmpty())
        missing = "Error no -gamewdir specified on command line";
    if (missing) {
        Gui::ShowMessageBox(0, missing, "ERROR", Gui::BoxFlag::Ok);
        myGameEnded = true;
        if (myProxy)
            myProxy->StartProcessingSavegameSyncTasks();
        return;
    }
    int error = 0;
    const int32_t pid = Platform::SpawnProcess(LaunchingUtf8(settings->GetGameExe()),
                                               SplitGameArguments(settings->GetGameArgs().GetBuffer()),
                                               LaunchingUtf8(settings->GetGameWorkingDirectory()), &error);
    if (pid < 0) {
        QV_LOG(qv::common::LOG_ERROR, "starting the game failed, error = %u", unsigned(error));
        myGameEnded = true;
        if (myProxy)
            myProxy->StartProcessingSavegameSyncTasks();
        return;
    }
    myGamePid = pid;
    if (myOwner)
        myOwner->Minimize();
    myWaiter = std::make_unique<Platform::ChildWaiter>();
    myWaiter->Start(pid, [this](int) { OnGameProcessExit(); });
}

void LaunchingPage::OnGameProcessExit()
{
    myGameProcessExited.store(true);
}

void LaunchingPage::OnLoginOutcome(int32_t code, const char16_t*)
{
    SetBusy(false);
    switch (code) {
    case LoginHelper::kOutcomeLoggedIn:
        myLoggingIn = false;
        if (myProxy)
            myProxy->StartSavegameSync(0, nullptr);
        myCountdownTimer.myLastFiring = Gui::GetTickCount();
        break;
    case LoginHelper::kOutcomeRefused:
        Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(LocalText(u"Launcher.Login.LogInFailed")),
                            std::u16string(LocalText(u"Launcher.Login.LogInFailedCaption")),
                            Gui::BoxFlag::IconInformation);
        RequestPageSwitch(*this, "LoginPage");
        break;
    case LoginHelper::kOutcomeFailed:
        if (myLoggedOut)
            break;
        ProxyHolder::GetInstance()->ShowConnectionError();
        RequestPageSwitch(*this, "LoginPage");
        break;
    default: break;
    }
}

void LaunchingPage::OnSavegameSyncFailed()
{
    mySaveSyncFailed = true;
    myCountdownTimer.myPeriod = 0;
    myCountdownTimer.myLastFiring = Gui::GetTickCount();
    if (!myGameEnded)
        ShowPlay(true);
    QV_LOG(qv::common::LOG_DEBUG, "SaveGame sync failed");
}

void LaunchingPage::OnLogOut(uint32_t)
{
    myLoggingIn = true;
    mySaveSyncFailed = false;
    myLoggedOut = true;
    RequestPageSwitch(*this, "LoginPage");
}

void LaunchingPage::OnRequestFailed(uint32_t)
{
    // The sync is stopped already: a log-out the service did not confirm ends the same way.
    QV_LOG(qv::common::LOG_DEBUG, "log-out request failed");
    OnLogOut(0);
}

void LaunchingPage::OnClick(Widget* clicked, int)
{
    if (clicked == myLogOut) {
        if (myProxy)
            myProxy->StopSavegameSync();
        qv::sorvanedll::SorvaneSession* session = Session();
        session->LogOut(session->GetRequestUniqueId(), this);
    } else if (clicked == myPlay) {
        if (mySaveSyncFailed) {
            mySaveSyncFailed = false;
            myText->SetColour(kLaunchingGrey);
        }
        myCountdown = -1;
        StartGame();
        ShowPlay(false);
        ShowLogOut(false);
    } else if (clicked == myMinimize) {
        if (myOwner)
            myOwner->Minimize();
    } else if (clicked == mySettingsButton) {
        ToggleSaveOnline();
    } else if (clicked == myClose) {
        if (myGameEnded)
            myQuitRequested = true;
    }
}

void LaunchingPage::ToggleSaveOnline()
{
    const bool saveOnline = GetSaveOnline();
    const char16_t* question =
        LocalText(saveOnline ? u"Launcher.Savegames.DisableQuestion" : u"Launcher.Savegames.EnableQuestion");
    const std::u16string caption(LocalText(u"Launcher.Savegames.DisableCaption"));
    const int32_t answer =
        Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(question), caption, Gui::BoxFlag::YesNoCancel);
    if (answer != Gui::BoxAnswer::Yes)
        return;
    SetSaveOnline(!saveOnline);
    Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(LocalText(u"Launcher.Savegames.Notice")), caption,
                        Gui::BoxFlag::IconWarning);
}

} // namespace qv::launcher
