#pragma once
// The page on which the user types a user name and a password, may have them
// remembered, and logs in; it also leads to account creation and to the lost-password
// web page.

#include <cstdint>
#include <memory>

#include "qv/common/str.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/page.h"
#include "qv/launcher/pagehelpers.h"
#include "qv/launcher/widgetcontainer.h"

namespace qv::sorvanedll {
class SorvaneSession;
}

namespace qv::launcher {

class Button;
class CheckBox;
class EditComponent;
class Font;
class Image;
class Label;
class LaunchingPage;
class PagedComponent;

class LoginPage : public Page, public WidgetContainer::ClickCallback {
public:
    static constexpr const char* kName = "LoginPage";
    static constexpr int kUserTypingLimit = 15;
    static constexpr int kPasswordTypingLimit = 16;
    static constexpr int kMaxFieldLength = 63;

    explicit LoginPage(LaunchingPage* launchingPage);
    ~LoginPage() override;

    // Test seam: the session the log-in goes through (null: the process's).
    void SetSession(qv::sorvanedll::SorvaneSession* session) { mySession = session; }

    void Init(PagedComponent* window) override;
    void OnLeave(PagedComponent* window) override;
    void OnEnter(PagedComponent* window, Page* previous) override;
    void Update() override;
    void Paint(Surface& surface) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    void OnMouseUp(int32_t x, int32_t y) override;
    void OnDefaultAction() override;
    void OnClick(Widget* clicked, int index) override;

    void TryLogIn();
    void StoreOrClearCredentials();
    void OpenCreateAccount();
    void OpenLostPassword();
    void SetCredentials(const char16_t* user, const char16_t* password);
    void ClearFields();

    // What tests drive and look at.
    EditComponent* GetUserField() const { return myUserField; }
    EditComponent* GetPasswordField() const { return myPasswordField; }
    CheckBox* GetRememberMe() const { return myRememberMe; }
    Button* GetLoginButton() const { return myLoginButton; }
    Button* GetRegisterButton() const { return myRegisterButton; }
    Button* GetLostPasswordButton() const { return myLostPasswordButton; }
    Button* GetCloseButton() const { return myCloseButton; }
    bool IsRegisterRequested() const { return myRegisterRequested; }
    void SetKeepPosition(bool keep) { myKeepPosition = keep; }
    const OpeningTween& GetTween() const { return myTween; }
    // The lost-password web address (empty when the site is not configured).
    static qv::common::Str8 GetLostPasswordAddress();

private:
    void SetChecked(bool checked);

    LaunchingPage* myLaunchingPage;
    PagedComponent* myOwner = nullptr;
    std::unique_ptr<Image> myBackground;
    std::unique_ptr<Font> myFonts[8];
    Button* myMinimizeButton = nullptr;
    Button* myCloseButton = nullptr;
    Button* myRegisterButton = nullptr;
    EditComponent* myUserField = nullptr;
    EditComponent* myPasswordField = nullptr;
    Button* myLoginButton = nullptr;
    CheckBox* myRememberMe = nullptr;
    Button* myLostPasswordButton = nullptr;
    WidgetContainer myContainer;
    OpeningTween myTween;
    bool myRedrawRaised = false;
    bool myRegisterRequested = false;
    bool myKeepPosition = false;
    LoginHelper myLoginHelper;
    qv::sorvanedll::SorvaneSession* mySession = nullptr;
};

} // namespace qv::launcher
