#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcherpagetest.h"
#include "launchertest.h"
#include "platform/gui2d/shellopen.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/launcher/button.h"
#include "qv/launcher/checkbox.h"
#include "qv/launcher/editcomponent.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/loginpage.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/pagehelpers.h"
#include "qv/launcher/settings.h"

namespace {

namespace Gui = Platform::Gui2d;
using namespace qv::launcher;
using qv::sorvanedll::ScriptedService;

class LoginPageTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        LauncherPageTest::InstallLauncherData(folder);
        SetPasswordKeyPath((folder + "/password.key").c_str());
        qv::sorvanedll::SetServiceBackend(&service);
        proxy = std::make_unique<qv::sorvanedll::Proxy>(nullptr);
        session = std::make_unique<qv::sorvanedll::SorvaneSession>();
        window = std::make_unique<PagedComponent>();
        launching = std::make_unique<LaunchingPage>(proxy.get());
        page = std::make_unique<LoginPage>(launching.get());
        page->SetSession(session.get());
        window->AddPage(launching.get());
        window->AddPage(page.get());
    }
    void TearDown() override
    {
        window.reset();
        page.reset();
        launching.reset();
        session.reset();
        proxy.reset();
        qv::sorvanedll::SetServiceBackend(nullptr);
        SetPasswordKeyPath(nullptr);
        LauncherFixture::TearDown();
    }
    std::string Setting(const char* key)
    {
        char buffer[256] = {};
        ReadSetting("Settings", key, "", buffer, sizeof(buffer));
        return buffer;
    }

    ScriptedService service;
    std::unique_ptr<qv::sorvanedll::Proxy> proxy;
    std::unique_ptr<qv::sorvanedll::SorvaneSession> session;
    std::unique_ptr<PagedComponent> window;
    std::unique_ptr<LaunchingPage> launching;
    std::unique_ptr<LoginPage> page;
};

TEST_F(LoginPageTest, TryLogInChecksInOrderAndSendsNothingOnAnInputError)
{
    const std::u16string userBox = LocalText(u"Launcher.Login.UsernameError");
    const std::u16string passwordBox = LocalText(u"Launcher.Login.PasswordError");
    struct Case {
        const char16_t* user;  // null: untouched
        const char16_t* password;
        std::u16string box;
    } cases[] = {
        {nullptr, nullptr, userBox},          {u"ab", u"pw", userBox},         {u"ab", u"tab\tpw", userBox},
        {u"bob", u"tab\tpw", passwordBox},    {u"bob", u"del\u007f", passwordBox}, {u"bob", nullptr, passwordBox},
        {u"bob", u"", passwordBox},           {u"b o b", u"pw", userBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.user ? c.user : u"(untouched)")));
        page->GetUserField()->SetText(c.user ? c.user : page->GetUserField()->GetPlaceholder().GetBuffer());
        page->GetPasswordField()->SetText(c.password ? c.password
                                                     : page->GetPasswordField()->GetPlaceholder().GetBuffer());
        script.shown.clear();
        script.answers.push_back(Gui::BoxAnswer::Ok);
        page->TryLogIn();
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].text, c.box);
        EXPECT_TRUE(page->myNextPage.IsEmpty());
        EXPECT_TRUE(page->GetLoginButton()->IsEnabled());
    }
    EXPECT_EQ(service.GetCalls().size(), 0u);
}

TEST_F(LoginPageTest, AGoodLogInGoesToTheLaunchingPageWithTheRequestUnderWay)
{
    page->GetUserField()->SetText(u"bob");
    page->GetPasswordField()->SetText(u"p\u00e4 ss");
    page->TryLogIn();
    EXPECT_TRUE(script.shown.empty());
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LaunchingPage");
    EXPECT_FALSE(page->mySwitchHandled);
    EXPECT_TRUE(busy.Get());
    EXPECT_TRUE(launching->IsLoggingIn());
    EXPECT_FALSE(page->GetLoginButton()->IsEnabled());
    EXPECT_TRUE(launching->GetUserNameLabel()->GetText() == qv::common::Str16(u"bob"));
    ASSERT_EQ(service.CountCalls("LogIn"), 1u);
    EXPECT_EQ(service.GetCalls()[0].request.Get("user"), "bob");
    // Unticked remember-me clears what was stored.
    EXPECT_EQ(Setting("Username"), "");
}

TEST_F(LoginPageTest, RememberMeWritesOrClearsAtOnce)
{
    page->GetUserField()->SetText(u"bob");
    page->GetPasswordField()->SetText(u"secret");
    page->GetRememberMe()->ToggleFromLabel();
    page->OnClick(page->GetRememberMe(), 0);
    EXPECT_EQ(Setting("Username"), "bob");
    EXPECT_FALSE(Setting("Password").empty());
    EXPECT_EQ(Setting("Password").find("secret"), std::string::npos);
    page->GetRememberMe()->ToggleFromLabel();
    page->OnClick(page->GetRememberMe(), 0);
    EXPECT_EQ(Setting("Username"), "");
    EXPECT_EQ(Setting("Password"), "");
}

TEST_F(LoginPageTest, RegisterTwiceSwitchesOnce)
{
    page->OnClick(page->GetRegisterButton(), 0);
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "CreateAccountPage");
    EXPECT_FALSE(page->mySwitchHandled);
    page->mySwitchHandled = true;  // the window took the first request
    page->OnClick(page->GetRegisterButton(), 0);
    EXPECT_TRUE(page->mySwitchHandled);
    EXPECT_TRUE(page->IsRegisterRequested());
}

TEST_F(LoginPageTest, TypingLimitsAreSetOnTheFields)
{
    EXPECT_EQ(LoginPage::kUserTypingLimit, 15);
    EXPECT_EQ(LoginPage::kPasswordTypingLimit, 16);
    EXPECT_TRUE(page->GetPasswordField()->IsPassword());
    EXPECT_FALSE(page->GetUserField()->IsPassword());
}

TEST_F(LoginPageTest, LostPasswordOpensTheConfiguredSiteOnOkOnly)
{
    std::vector<std::string> opened;
    Gui::SetWebAddressRecorder(&opened);
    WriteSetting("Web", "LostPasswordBase", "https://accounts.example");
    WriteSetting("Web", "ProductGuid", "0f8fad5b-d9cb-469f-a165-70867728950e");
    WriteSetting("Settings", "LastLanguage", "de-DE");
    script.answers = {Gui::BoxAnswer::Cancel, Gui::BoxAnswer::Ok};
    page->OnClick(page->GetLostPasswordButton(), 0);
    EXPECT_TRUE(opened.empty());
    page->OnClick(page->GetLostPasswordButton(), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://accounts.example/login/Login.aspx?lang=de-DE&genomeId=0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(script.shown[0].caption, u"Norwend Game Launcher");
    Gui::SetWebAddressRecorder(nullptr);
}

TEST_F(LoginPageTest, FirstPageGrowsFromTheCentreOtherwiseItIsCentredOnThePrevious)
{
    ASSERT_TRUE(window->SwitchToPage(LoginPage::kName));
    EXPECT_EQ(page->myWidth, 1);
    EXPECT_EQ(page->myHeight, 1);
    EXPECT_EQ(page->myX, 300 + 680 / 2);
    LauncherTest::Clock() += 150;
    page->Update();
    EXPECT_GT(page->myWidth, 1);
    EXPECT_LT(page->myWidth, 680);
    LauncherTest::Clock() += 151;
    page->Update();
    EXPECT_EQ(page->myWidth, 680);
    EXPECT_EQ(page->myX, 300);
    EXPECT_FALSE(page->GetTween().myActive);

    launching->myX = 100;
    launching->myY = 50;
    page->OnEnter(window.get(), launching.get());
    EXPECT_EQ(page->myX, 100 + launching->myWidth / 2 - 680 / 2);
    EXPECT_EQ(page->myY, 50 + launching->myHeight / 2 - 440 / 2);
    EXPECT_FALSE(page->GetTween().myActive);
}

} // namespace
