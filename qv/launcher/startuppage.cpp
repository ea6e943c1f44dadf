#include "qv/launcher/startuppage.h"

#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/shellopen.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/common/commandline.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/pagehelpers.h"
#include "qv/launcher/uistate.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;
using qv::common::Str8;

StartupPage::StartupPage(uint32_t productId, uint32_t gameVersion, LaunchingPage* launchingPage)
    : myProductId(productId), myGameVersion(gameVersion), myLaunchingPage(launchingPage)
{
    myName = kName;
}

qv::sorvanedll::SorvaneSession* StartupPage::Session() const
{
    return mySession ? mySession : GetSession();
}

void StartupPage::Init(PagedComponent*)
{
    myX = 300;
    myY = 300;
    myWidth = 1;
    myHeight = 1;
}

void StartupPage::OnEnter(PagedComponent*, Page*)
{
    qv::sorvanedll::SorvaneSession* session = Session();
    myRequestId = session->GetRequestUniqueId();
    session->IsVersionBanned(myRequestId, this, myProductId, myGameVersion);
}

void StartupPage::OnIsVersionBanned(uint32_t, bool banned, const char* updateAddress)
{
    if (banned) {
        Gui::ShowMessageBox(Gui::GetActiveWindow(), std::u16string(LocalText(u"Launcher.ErrorStrings.UpdateRequired")),
                            std::u16string(LocalText(u"Launcher.ErrorStrings.UpdateRequired_caption")),
                            Gui::BoxFlag::IconInformation);
        const std::string address = updateAddress ? updateAddress : "";
        if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0)
            Gui::OpenWebAddress(address);
        ExitLauncher(0);
        return;
    }
    Str16 user, password;
    const bool stored = myCommandLine ? LoginHelper::GetStoredCredentials(*myCommandLine, user, password)
                                      : LoginHelper::GetStoredCredentials(user, password);
    if (!stored || !IsValidUsername(user.GetBuffer())) {
        RequestPageSwitch(*this, "LoginPage");
        return;
    }
    const Str8 narrow(user.GetBuffer());
    if (myLaunchingPage) {
        myLaunchingPage->SetLoggingIn(true);
        myLaunchingPage->StartOpeningTween();
        myLaunchingPage->SetUserName(user.GetBuffer());
    }
    myLoginHelper.LogIn(*Session(), myLaunchingPage, narrow.GetBuffer(), password.GetBuffer());
    SetBusy(true);
    RequestPageSwitch(*this, LaunchingPage::kName);
}

void StartupPage::OnRequestFailed(uint32_t)
{
    ProxyHolder::GetInstance()->ShowConnectionError();
    ExitLauncher(0);
}

} // namespace qv::launcher
