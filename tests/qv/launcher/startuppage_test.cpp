#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "launcherpagetest.h"
#include "launchertest.h"
#include "platform/gui2d/shellopen.h"
#include "platform/registry/registry.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/common/commandline.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/pagehelpers.h"
#include "qv/launcher/startuppage.h"

namespace {

namespace Gui = Platform::Gui2d;
using namespace qv::launcher;
using qv::common::Str16;
using qv::sorvanedll::ScriptedService;
using qv::sorvanedll::ServiceRecord;

std::vector<int>& StartupExitCodes()
{
    static std::vector<int>* codes = new std::vector<int>;
    return *codes;
}

void RecordStartupExit(int code)
{
    StartupExitCodes().push_back(code);
}

class StartupPageTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        LauncherPageTest::InstallLauncherData(folder);
        SetPasswordKeyPath((folder + "/password.key").c_str());
        qv::sorvanedll::SetServiceBackend(&service);
        Gui::SetWebAddressRecorder(&opened);
        SetExitHook(&RecordStartupExit);
        StartupExitCodes().clear();
        proxy = std::make_unique<qv::sorvanedll::Proxy>(nullptr);
        session = std::make_unique<qv::sorvanedll::SorvaneSession>();
        window = std::make_unique<PagedComponent>();
        launching = std::make_unique<LaunchingPage>(proxy.get());
        page = std::make_unique<StartupPage>(7, 12, launching.get());
        page->SetSession(session.get());
        page->SetCommandLine(&noSwitches);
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
        SetExitHook(nullptr);
        Gui::SetWebAddressRecorder(nullptr);
        qv::sorvanedll::SetServiceBackend(nullptr);
        SetPasswordKeyPath(nullptr);
        LauncherFixture::TearDown();
    }
    void Start()
    {
        ASSERT_TRUE(window->SwitchToPage(StartupPage::kName));
        session->Update();
    }
    void Answer(bool banned, const char* url = "")
    {
        ServiceRecord answer;
        answer.values["banned"] = banned ? "1" : "0";
        answer.values["url"] = url;
        service.Queue("IsVersionBanned", answer);
    }

    ScriptedService service;
    std::vector<std::string> opened;
    qv::common::CommandLine noSwitches{std::vector<Str16>{Str16(u"launcher")}};
    std::unique_ptr<qv::sorvanedll::Proxy> proxy;
    std::unique_ptr<qv::sorvanedll::SorvaneSession> session;
    std::unique_ptr<PagedComponent> window;
    std::unique_ptr<LaunchingPage> launching;
    std::unique_ptr<StartupPage> page;
};

TEST_F(StartupPageTest, AsksForTheVersionBanWithProductAndVersion)
{
    Answer(false);
    Start();
    ASSERT_EQ(service.CountCalls("IsVersionBanned"), 1u);
    EXPECT_EQ(service.GetCalls()[0].request.Get("product"), "7");
    EXPECT_EQ(service.GetCalls()[0].request.Get("version"), "12");
}

TEST_F(StartupPageTest, ABannedVersionPointsToTheUpdateAndEnds)
{
    struct Case {
        const char* url;
        size_t opened;
    } cases[] = {{"https://update.example/get", 1}, {"file:///etc/passwd", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        StartupExitCodes().clear();
        script.answers.push_back(Gui::BoxAnswer::Ok);
        Answer(true, c.url);
        page->OnEnter(window.get(), nullptr);
        session->Update();
        EXPECT_EQ(script.shown.back().text, std::u16string(LocalText(u"Launcher.ErrorStrings.UpdateRequired")));
        EXPECT_EQ(opened.size(), c.opened);
        EXPECT_EQ(StartupExitCodes(), std::vector<int>{0});
        if (c.opened) {
            EXPECT_EQ(opened[0], c.url);
        }
    }
}

TEST_F(StartupPageTest, StoredCredentialsLogInByThemselvesElseTheLoginPage)
{
    Answer(false);
    Start();
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LoginPage");
    EXPECT_EQ(service.CountCalls("LogIn"), 0u);

    LoginHelper::StoreCredentials(Str16(u"secret"), Str16(u"x y"));  // not a valid name
    Answer(false);
    page->OnEnter(window.get(), nullptr);
    session->Update();
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LoginPage");
    EXPECT_EQ(service.CountCalls("LogIn"), 0u);

    LoginHelper::StoreCredentials(Str16(u"secret"), Str16(u"bob"));
    Answer(false);
    page->OnEnter(window.get(), nullptr);
    session->Update();
    EXPECT_EQ(std::string(page->myNextPage.GetBuffer()), "LaunchingPage");
    EXPECT_FALSE(page->mySwitchHandled);
    EXPECT_TRUE(busy.Get());
    EXPECT_TRUE(launching->IsLoggingIn());
    EXPECT_TRUE(launching->GetTween().myActive);
    ASSERT_EQ(service.CountCalls("LogIn"), 1u);
    EXPECT_EQ(service.GetCalls().back().request.Get("user"), "bob");
    EXPECT_EQ(service.GetCalls().back().request.Get("password"), "secret");
    EXPECT_TRUE(StartupExitCodes().empty());
}

TEST_F(StartupPageTest, AFailedRequestShowsTheConnectionErrorAndEnds)
{
    service.QueueFailure("IsVersionBanned");
    script.answers.push_back(Gui::BoxAnswer::Ok);
    Start();
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].caption, u"Norwend Game Launcher");
    EXPECT_EQ(StartupExitCodes(), std::vector<int>{0});
}

TEST(LauncherInstallDir, ReadFromTheRegistryLayerOrMissing)
{
    char pattern[] = "/tmp/installdirXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    qv::common::Str8 installDir("stale");
    EXPECT_FALSE(ReadInstallDir(installDir));
    EXPECT_TRUE(installDir.IsEmpty());
    const std::string registryFolder = folder + "/" + Platform::Registry::kRegistryFolder;
    std::filesystem::create_directories(registryFolder);
    std::ofstream(registryFolder + "/" + Platform::Registry::kRegistryFileName)
        << "[SOFTWARE\\Norwend\\Launcher]\r\nInstallDir=/opt/norwend/launcher\r\n";
    EXPECT_TRUE(ReadInstallDir(installDir));
    EXPECT_STREQ(installDir.GetBuffer(), "/opt/norwend/launcher");
    if (previous)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

} // namespace
