#include "qv/launcher/loginpage.h"

#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/shellopen.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/common/logger.h"
#include "qv/launcher/button.h"
#include "qv/launcher/checkbox.h"
#include "qv/launcher/editcomponent.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/label.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/settings.h"
#include "qv/launcher/uistate.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;
using qv::common::Str8;

namespace {

void ShowLoginInputBox(const char16_t* textKey, const char16_t* captionKey)
{
    Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(LocalText(textKey)), std::u16string(LocalText(captionKey)),
                        Gui::BoxFlag::IconInformation);
}

} // namespace

LoginPage::LoginPage(LaunchingPage* launchingPage) : myLaunchingPage(launchingPage)
{
    myName = kName;
}

LoginPage::~LoginPage()
{
    delete myUserField;
    delete myPasswordField;
}

void LoginPage::Init(PagedComponent* window)
{
    myOwner = window;
    myBackground = std::make_unique<Image>(ResolveImagePath("pages\\common\\background-temp.png").GetBuffer(), false);
    myX = 300;
    myY = 300;
    myWidth = myBackground->GetWidth() > 0 ? myBackground->GetWidth() : 0;
    myHeight = myBackground->GetHeight() > 0 ? myBackground->GetHeight() : 0;
    myTween.myTarget[0] = myX;
    myTween.myTarget[1] = myY;
    myTween.myTarget[2] = myWidth;
    myTween.myTarget[3] = myHeight;
    myTween.myStart[0] = myX + myWidth / 2;
    myTween.myStart[1] = myY + myHeight / 2;
    myTween.myDuration = 300;
    myContainer.SetRect(Rect{0, 0, myWidth, myHeight});

    AddPageImage(myContainer, "pages\\common\\bg-black.png", 0, 0);
    AddPageImage(myContainer, "pages\\login\\bg-white.png", 0, 233);
    AddPageImage(myContainer, "pages\\common\\bg-minclose.png", 626, 0);
    AddPageImage(myContainer, "pages\\common\\bg-infotext.png", 239, 62);
    AddPageImage(myContainer, "pages\\common\\logo-norwend.png", 21, 15);
    AddPageImage(myContainer, "pages\\common\\cover.png", 80, 54);
    Image* userBackground = AddPageImage(myContainer, "pages\\login\\input-username-bg.png", 328, 287);
    Image* passwordBackground = AddPageImage(myContainer, "pages\\login\\input-password-bg.png", 328, 318);
    AddPageImage(myContainer, "pages\\common\\but-big-bg.png", 38, 332);

    struct FontSpec {
        uint32_t flags;
        int32_t size;
    };
    static const FontSpec kLoginFonts[8] = {{0, 16}, {0, 15}, {1, 16}, {0, 14}, {1, 15}, {1, 18}, {0, 14}, {5, 11}};
    for (int i = 0; i < 8; ++i)
        myFonts[i] = std::make_unique<Font>("Arial", kLoginFonts[i].flags, kLoginFonts[i].size);
    Font* fontA = myFonts[0].get();
    Font* fontB = myFonts[1].get();
    Font* fontC = myFonts[2].get();
    Font* fontD = myFonts[3].get();
    Font* fontE = myFonts[4].get();
    Font* fontF = myFonts[5].get();
    Font* fontG = myFonts[6].get();
    Font* fontH = myFonts[7].get();

    myContainer.Add(new Label(LocalText(u"Launcher.Login.InfoText.Caption"), fontA, MakeLabelColour(200, 200, 200)), 265,
                    65);
    myContainer.Add(new WrapLabel(300, fontB, LocalText(u"Launcher.Login.InfoText.Text"), MakeLabelColour(150, 150, 150)),
                    265, 85);
    myContainer.Add(new Label(LocalText(u"Launcher.Login.Register.Caption"), fontC, MakeLabelColour(70, 70, 70)), 40, 265);
    myContainer.Add(
        new WrapLabel(225, fontD, LocalText(u"Launcher.Login.Register.TextNoKelvro"), MakeLabelColour(70, 70, 70)), 40, 285);
    myContainer.Add(new Label(LocalText(u"Launcher.Login.Login.Caption"), fontC, MakeLabelColour(70, 70, 70)), 338, 265);

    const uint32_t white = MakeLabelColour(255, 255, 255);
    myMinimizeButton = AddPageButton(myContainer, "pages\\common\\minimize.but", 628, 1, this);
    myCloseButton = AddPageButton(myContainer, "pages\\common\\close.but", 654, 1, this);
    myRegisterButton = AddPageButton(myContainer, "pages\\common\\but-big.but", 40, 335, this);
    myRegisterButton->SetCaption(
        MakePageCaption(u"Launcher.Login.Register.Button", fontF, MakeLabelColour(110, 110, 110), white, white, white));

    myUserField = new EditComponent(window, LocalText(u"Launcher.Login.Username"), false, fontE, nullptr, 334, 292, 220,
                                    20);
    myPasswordField = new EditComponent(window, LocalText(u"Launcher.Login.Password"), true, fontE, nullptr, 334, 323,
                                        220, 20);
    struct FieldSetup {
        EditComponent* field;
        Image* background;
        int limit;
    };
    const FieldSetup fields[2] = {{myUserField, userBackground, kUserTypingLimit},
                                  {myPasswordField, passwordBackground, kPasswordTypingLimit}};
    for (const FieldSetup& setup : fields) {
        setup.field->myRed = 120;
        setup.field->myGreen = 120;
        setup.field->myBlue = 120;
        setup.field->SetBackground(setup.background, 5, 5);
        Gui::SendMessage(setup.field->GetWindow(), Gui::Msg::EditLimitText, uint64_t(setup.limit), 0);
    }

    myLoginButton = AddPageButton(myContainer, "pages\\login\\login.but", 561, 275, this);
    myRememberMe = new CheckBox();
    myRememberMe->SetInteractive(true);
    myContainer.Add(myRememberMe, 333, 350, this);
    Label* remember = new Label(LocalText(u"Launcher.Login.Login.RememberMe"), fontG, MakeLabelColour(100, 100, 100));
    remember->SetLinkedCheckBox(myRememberMe);
    remember->SetInteractive(true);
    myContainer.Add(remember, 360, 355, this);
    myLostPasswordButton = AddPageButton(myContainer, "pages\\login\\forgot-password.but", 500, 370, this);
    myLostPasswordButton->SetCaption(MakePageCaption(u"Launcher.Login.Login.LostPassword", fontH,
                                                     MakeLabelColour(140, 140, 140), MakeLabelColour(70, 70, 70),
                                                     MakeLabelColour(0, 0, 0), MakeLabelColour(0, 0, 0)));

    Str16 user, password;
    if (LoginHelper::GetStoredCredentials(user, password)) {
        myUserField->SetText(user.GetBuffer());
        myPasswordField->SetText(password.GetBuffer());
        SetChecked(true);
    }
}

void LoginPage::SetChecked(bool checked)
{
    if (myRememberMe->IsChecked() != checked)
        myRememberMe->ToggleFromLabel();
}

void LoginPage::OnLeave(PagedComponent*)
{
    StoreOrClearCredentials();
    myUserField->Hide();
    myPasswordField->Hide();
}

void LoginPage::OnEnter(PagedComponent*, Page* previous)
{
    myRegisterRequested = false;
    if (!myKeepPosition) {
        if (!myRedrawRaised) {
            if (RedrawCounter* counter = GetRedrawCounter())
                counter->Raise();
            myRedrawRaised = true;
        }
        myWidth = myTween.myTarget[2];
        myHeight = myTween.myTarget[3];
        if (previous) {
            myTween.myActive = false;
            CentreOnPage(*this, *previous);
        } else {
            myTween.myActive = true;
            myTween.myStartTick = Gui::GetTickCount();
            myX = myTween.myTarget[0] + myWidth / 2;
            myY = myTween.myTarget[1] + myHeight / 2;
            myWidth = 1;
            myHeight = 1;
        }
    }
    myUserField->Show();
    myPasswordField->Show();
    myRegisterButton->SetVisible(true);
    myLoginButton->SetVisible(true);
    myLoginButton->Enable();
    myRememberMe->Enable();
    myRememberMe->SetVisible(true);
    myKeepPosition = false;
}

void LoginPage::Update()
{
    myTween.Step(*this, Gui::GetTickCount());
}

void LoginPage::Paint(Surface& surface)
{
    if (myRedrawRaised) {
        myRedrawRaised = false;
        if (RedrawCounter* counter = GetRedrawCounter())
            counter->Lower();
    }
    myRegisterButton->SetInteractive(true);
    myLoginButton->SetInteractive(true);
    myBackground->Draw(surface);
    myContainer.Draw(surface);
}

void LoginPage::OnMouseMove(int32_t x, int32_t y)
{
    myContainer.OnMouseMove(x, y);
}

bool LoginPage::OnMouseDown(int32_t x, int32_t y)
{
    return myContainer.OnMouseDown(x, y);
}

void LoginPage::OnMouseUp(int32_t x, int32_t y)
{
    myContainer.OnMouseUp(x, y);
}

void LoginPage::OnDefaultAction()
{
    TryLogIn();
}

void LoginPage::OnClick(Widget* clicked, int)
{
    if (clicked == myMinimizeButton) {
        if (myOwner)
            myOwner->Minimize();
    } else if (clicked == myCloseButton) {
        StoreOrClearCredentials();
        myQuitRequested = true;
    } else if (clicked == myLostPasswordButton) {
        OpenLostPassword();
    } else if (clicked == myRememberMe) {
        StoreOrClearCredentials();
    } else if (clicked == myRegisterButton) {
        OpenCreateAccount();
    } else if (clicked == myLoginButton) {
        TryLogIn();
    }
}

void LoginPage::TryLogIn()
{
    const Str16 user = myUserField->GetText();
    const Str16 password = myPasswordField->GetText();
    if (!IsValidUsername(user.GetBuffer())) {
        ShowLoginInputBox(u"Launcher.Login.UsernameError", u"Launcher.Login.UsernameErrorCaption");
        return;
    }
    if (HasControlCharacters(password.GetBuffer())) {
        ShowLoginInputBox(u"Launcher.Login.PasswordError", u"Launcher.Login.PasswordErrorCaption");
        return;
    }
    if (user == Str16(LocalText(u"Launcher.Login.Username")) || user.IsEmpty() || user.Length() > kMaxFieldLength) {
        ShowLoginInputBox(u"Launcher.Login.UsernameError", u"Launcher.Login.UsernameErrorCaption");
        return;
    }
    if (password == Str16(LocalText(u"Launcher.Login.Password")) || password.IsEmpty() ||
        password.Length() > kMaxFieldLength) {
        ShowLoginInputBox(u"Launcher.Login.PasswordError", u"Launcher.Login.PasswordErrorCaption");
        return;
    }
    myLoginButton->Disable();
    myRememberMe->Disable();
    if (myRememberMe->IsChecked())
        LoginHelper::StoreCredentials(password, user);
    else
        LoginHelper::ClearStoredCredentials();
    const Str8 narrow(user.GetBuffer());
    if (myLaunchingPage) {
        myLaunchingPage->SetUserName(user.GetBuffer());
        myLaunchingPage->SetLoggingIn(true);
    }
    SetBusy(true);
    RequestPageSwitch(*this, LaunchingPage::kName);
    LoginHelper::ILoginOutcomeListener* listener = myLaunchingPage;
    myLoginHelper.LogIn(mySession ? *mySession : *GetSession(), listener, narrow.GetBuffer(), password.GetBuffer());
}

void LoginPage::StoreOrClearCredentials()
{
    if (!myRememberMe->IsChecked()) {
        LoginHelper::ClearStoredCredentials();
        return;
    }
    // The typing limits keep both within what may be stored.
    LoginHelper::StoreCredentials(myPasswordField->GetText(), myUserField->GetText());
}

void LoginPage::OpenCreateAccount()
{
    if (myRegisterRequested)
        return;
    myRegisterRequested = true;
    RequestPageSwitch(*this, "CreateAccountPage");
}

Str8 LoginPage::GetLostPasswordAddress()
{
    char base[256] = {};
    char product[64] = {};
    ReadSetting("Web", "LostPasswordBase", "", base, sizeof(base));
    ReadSetting("Web", "ProductGuid", "", product, sizeof(product));
    if (!base[0])
        return Str8();
    char language[8] = {};
    ReadSetting("Settings", "LastLanguage", "en-US", language, sizeof(language));
    Str8 address(base);
    Str8 query;
    query.Format("/login/Login.aspx?lang=%s&genomeId=", language);
    address.Append(query);
    address.Append(product);
    return address;
}

void LoginPage::OpenLostPassword()
{
    const int32_t answer =
        Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(LocalText(u"Launcher.Login.LostPasswordMessage")),
                            u"Norwend Game Launcher", Gui::BoxFlag::IconInformation | Gui::BoxFlag::OkCancel);
    if (answer != Gui::BoxAnswer::Ok)
        return;
    const Str8 address = GetLostPasswordAddress();
    if (address.IsEmpty()) {
        QV_LOG(qv::common::LOG_WARN, "no lost-password site is configured");
        return;
    }
    Gui::OpenWebAddress(std::string(address.GetBuffer()));
}

void LoginPage::SetCredentials(const char16_t* user, const char16_t* password)
{
    myUserField->SetText(user);
    myPasswordField->SetText(password);
    SetChecked(true);
}

void LoginPage::ClearFields()
{
    myUserField->SetText(u"");
    myPasswordField->SetText(u"");
    SetChecked(false);
}

} // namespace qv::launcher
