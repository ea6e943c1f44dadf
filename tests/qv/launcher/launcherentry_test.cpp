// The launcher program end to end: spawned by the test under SDL's dummy driver with
// temporary XDG and working folders, against sorvane-fakesvc and the stand-in game.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "launcherpagetest.h"
#include "qv/common/commandline.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/settings.h"

namespace {

using namespace LauncherPageTest;
using qv::common::Str16;

constexpr char kHappyScenario[] = "account bob secret1\nsave slot1 hello world\n";

class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/launcherrunXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* sub : {"/cfg", "/run", "/work", "/game", "/work2", "/game2"})
            ASSERT_EQ(mkdir((root + sub).c_str(), 0700), 0);
        InstallLauncherData(root + "/work");
        InstallLauncherData(root + "/work2");
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0); }

    void WriteSettings(const std::string& work, const std::string& text)
    {
        std::ofstream(root + work + "/settings.ini") << text;
    }
    std::string ServiceSettings(const FakeService& service) { return "[Service]\r\nAddress=" + service.Address() + "\r\n"; }
    // Stores credentials the way the launcher reads them: sealed under the user's key.
    void StoreUser(const std::string& work, const char16_t* user, const char16_t* password)
    {
        // The installed-files list goes to the launcher's working folder too.
        char previous[4096] = {};
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(chdir((root + work).c_str()), 0);
        qv::launcher::SetSettingsPath((root + work + "/settings.ini").c_str());
        qv::launcher::SetPasswordKeyPath((root + "/cfg/Norwend/Launcher/password.key").c_str());
        qv::launcher::LoginHelper::StoreCredentials(Str16(password), Str16(user));
        qv::launcher::SetPasswordKeyPath(nullptr);
        qv::launcher::SetSettingsPath(nullptr);
        ASSERT_EQ(chdir(previous), 0);
    }
    std::vector<std::string> GameArgs(const std::string& game)
    {
        return {"-gameexe", Base64Utf16(BuildDir() + "/fakegame"), "-gameargs", Base64Utf16("mygame -level \"two words\""),
                "-gamewdir", Base64Utf16(root + game)};
    }
    std::map<std::string, std::string> Environment(const std::string& tag)
    {
        return {{"XDG_CONFIG_HOME", root + "/cfg"},
                {"XDG_RUNTIME_DIR", root + "/run"},
                {"SDL_VIDEODRIVER", "dummy"},
                {"QV_LAUNCHER_BOX_RECORD", root + "/boxes" + tag + ".txt"},
                {"FAKEGAME_RECORD", root + "/game" + tag + ".txt"},
                // The launcher ends without destructors or joins, by design.
                {"ASAN_OPTIONS", "detect_leaks=0"},
                {"TSAN_OPTIONS", "report_thread_leaks=0"}};
    }
    bool Start(ChildProcess& process, const std::string& work, std::vector<std::string> args,
               std::map<std::string, std::string> environment)
    {
        args.insert(args.begin(), {"-workdir", root + work});
        return process.Start(BuildDir() + "/NorwendGameLauncher", args, environment);
    }
    std::string Log(const std::string& work) { return ReadWholeFile(root + work + "/launcher_log.txt"); }
    std::string Boxes(const std::string& tag = "") { return ReadWholeFile(root + "/boxes" + tag + ".txt"); }
    // Polls a file for a text (bounded).
    bool WaitFor(const std::string& path, const std::string& text, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ReadWholeFile(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string root;
};

TEST_F(LauncherRun, QuickLaunchLogsInAStoredUserStartsTheGameUploadsAndEnds)
{
    FakeService service(kHappyScenario);
    ASSERT_TRUE(service.IsUp());
    WriteSettings("/work", ServiceSettings(service));
    StoreUser("/work", u"bob", u"secret1");
    std::vector<std::string> args = {"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7"};
    for (const std::string& arg : GameArgs("/game"))
        args.push_back(arg);
    args.push_back("-quicklaunch");
    ChildProcess launcher;
    ASSERT_TRUE(Start(launcher, "/work", args, Environment("")));
    EXPECT_EQ(launcher.Wait(), 0);
    EXPECT_EQ(ReadWholeFile(root + "/game.txt"),
              "cwd=" + root + "/game\nargv[0]=mygame\nargv[1]=-level\nargv[2]=two words\n");
    EXPECT_EQ(service.Record(),
              (std::vector<std::string>{"IsVersionBanned", "LogIn bob 3", "ListSaves 1", "PutSave slot1 11"}));
    EXPECT_EQ(ReadWholeFile(root + "/work/savegames/slot1"), "hello world");
    EXPECT_NE(ReadWholeFile(root + "/work/installed_files.txt").find("\\savegames\\slot1\r\n"), std::string::npos);
    EXPECT_EQ(Boxes(), "");
    const std::string log = Log("/work");
    EXPECT_NE(log.find("-sorvanecookie ***"), std::string::npos);
    EXPECT_NE(log.find("switching to page LaunchingPage"), std::string::npos);
    EXPECT_NE(log.find("stopping launcher"), std::string::npos);
    EXPECT_NE(log.find("Network information"), std::string::npos);
    EXPECT_EQ(log.find("secret1"), std::string::npos);
}

TEST_F(LauncherRun, PasswordSwitchIsNeverLoggedAndTheTrafficBoxEndsTheRun)
{
    FakeService service(kHappyScenario);
    ASSERT_TRUE(service.IsUp());
    WriteSettings("/work", ServiceSettings(service));
    std::vector<std::string> args = {"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7",
                                     "-sorvaneusername", "bob", "-sorvanepassword", "secret1", "-quicklaunch",
                                     "-sorvanenetstat"};
    for (const std::string& arg : GameArgs("/game"))
        args.push_back(arg);
    ChildProcess launcher;
    ASSERT_TRUE(Start(launcher, "/work", args, Environment("")));
    EXPECT_EQ(launcher.Wait(), 0);
    const std::string log = Log("/work");
    EXPECT_NE(log.find("-sorvanepassword ***"), std::string::npos);
    EXPECT_EQ(log.find("secret1"), std::string::npos);
    EXPECT_EQ(service.Record()[1], "LogIn bob 3");
    // The library's own traffic figures, shown at the end.
    EXPECT_EQ(Boxes().rfind("Network traffic\toutgoing peak: ", 0), 0u) << Boxes();
}

TEST_F(LauncherRun, WrongCredentialsAndADroppedConnectionEndOnTheLoginPage)
{
    struct Case {
        std::string scenario;
        const char* box;
    } cases[] = {
        {"account bob other\n", "Log-in failed\tThe user name or the password is wrong."},
        {std::string(kHappyScenario) + "drop LogIn\n", "Norwend Game Launcher\tCould not connect to the Norwend servers."},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const std::string tag = std::to_string(index++);
        FakeService service(c.scenario);
        ASSERT_TRUE(service.IsUp());
        WriteSettings("/work", ServiceSettings(service));
        StoreUser("/work", u"bob", u"secret1");
        std::remove((root + "/work/launcher_log.txt").c_str());
        ChildProcess launcher;
        ASSERT_TRUE(Start(launcher, "/work", {"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7"},
                          Environment(tag)));
        EXPECT_TRUE(WaitFor(root + "/work/launcher_log.txt", "switching to page LoginPage"));
        EXPECT_TRUE(WaitFor(root + "/boxes" + tag + ".txt", c.box));
        EXPECT_TRUE(launcher.IsRunning());
    }
}

TEST_F(LauncherRun, StartUpFailuresEndWithTheirBoxAndCode)
{
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        std::string boxes;
        int code;
    } cases[] = {
        {{"-gameversion", "1", "-sorvanecookie", "7"}, "",
         "Error\tMissing command line parameter -prodid, see integration guide for details\t0\n", 1},
        {{"-prodid", "1", "-sorvanecookie", "7"}, "", "Error\tMissing command line parameter -gameversion\t0\n", 1},
        {{"-prodid", "1", "-gameversion", "1", "-sorvanecookie"}, "[Service]\r\nAddress=http://127.0.0.1:9\r\n",
         "Error\tMissing command line parameter -sorvanecookie\t0\n", 1},
        {{"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7"}, "", "\tfailed to start proxy instance\t0\n", 0},
        {{"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7"},
         "[Service]\r\nAddress=http://service.example\r\n", "\tfailed to start proxy instance\t0\n", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(index++);
        SCOPED_TRACE(tag);
        WriteSettings("/work", c.settings);
        ChildProcess launcher;
        ASSERT_TRUE(Start(launcher, "/work", c.args, Environment(tag)));
        EXPECT_EQ(launcher.Wait(), c.code);
        EXPECT_EQ(Boxes(tag), c.boxes);
    }
    // The information box comes before the required switches are looked at.
    ChildProcess launcher;
    ASSERT_TRUE(Start(launcher, "/work", {"-sorvanedllversion", "-gameversion", "1"}, Environment("info")));
    EXPECT_EQ(launcher.Wait(), 1);
    const std::string boxes = Boxes("info");
    EXPECT_EQ(boxes.rfind("launcher information\t\r\n\r\nloaded modules: \r\n", 0), 0u) << boxes;
    EXPECT_NE(boxes.find("launcher build date: "), std::string::npos);
    EXPECT_NE(boxes.find("\nError\tMissing command line parameter -prodid"), std::string::npos);
}

TEST_F(LauncherRun, ProxySettingsOverrideOrTheSwitchIsWritten)
{
    struct Case {
        std::string settings;
        std::vector<std::string> extra;
        std::string host;
        std::string overrideValue;
    } cases[] = {
        {"[ProxySettings]\r\nOverrideProxySettings=1\r\nProxyHost=kept:8080\r\n", {"-httpproxy", "switch:3128"},
         "kept:8080", "1"},
        {"", {"-httpproxy", "switch:3128"}, "switch:3128", "0"},
        {"[ProxySettings]\r\nOverrideProxySettings=0\r\nProxyHost=old:1\r\n", {"-httpproxy", "switch:3128"},
         "switch:3128", "0"},
        {"[ProxySettings]\r\nOverrideProxySettings=1\r\nProxyHost=kept:8080\r\n", {}, "kept:8080", "1"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(index++);
        SCOPED_TRACE(tag);
        WriteSettings("/work", c.settings);
        std::vector<std::string> args = {"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ChildProcess launcher;
        ASSERT_TRUE(Start(launcher, "/work", args, Environment(tag)));
        EXPECT_EQ(launcher.Wait(), 0);  // no service address: the proxy does not start
        qv::launcher::SetSettingsPath((root + "/work/settings.ini").c_str());
        char host[256] = {}, overrideValue[16] = {};
        qv::launcher::ReadSetting("ProxySettings", "ProxyHost", "", host, sizeof(host));
        qv::launcher::ReadSetting("ProxySettings", "OverrideProxySettings", "", overrideValue, sizeof(overrideValue));
        qv::launcher::SetSettingsPath(nullptr);
        EXPECT_EQ(std::string(host), c.host);
        EXPECT_EQ(std::string(overrideValue), c.overrideValue);
    }
}

TEST_F(LauncherRun, ASecondLauncherWaitsForTheFirstOrGivesUpAfterTheTimeOut)
{
    FakeService service(kHappyScenario);
    ASSERT_TRUE(service.IsUp());
    for (const char* work : {"/work", "/work2"}) {
        WriteSettings(work, ServiceSettings(service));
        StoreUser(work, u"bob", u"secret1");
    }
    std::vector<std::string> args = {"-prodid", "1", "-gameversion", "1", "-sorvanecookie", "7", "-quicklaunch"};
    std::vector<std::string> firstArgs = args, secondArgs = args;
    for (const std::string& arg : GameArgs("/game"))
        firstArgs.push_back(arg);
    for (const std::string& arg : GameArgs("/game2"))
        secondArgs.push_back(arg);
    std::map<std::string, std::string> firstEnvironment = Environment("1");
    firstEnvironment["FAKEGAME_SLEEP_MS"] = "3000";
    ChildProcess first;
    ASSERT_TRUE(Start(first, "/work", firstArgs, firstEnvironment));
    ASSERT_TRUE(WaitFor(root + "/game1.txt", "argv[0]=mygame"));  // the first holds the lock

    std::map<std::string, std::string> impatient = Environment("2");
    impatient["QV_LAUNCHER_INSTANCE_TIMEOUT_MS"] = "300";
    ChildProcess second;
    ASSERT_TRUE(Start(second, "/work2", secondArgs, impatient));
    EXPECT_EQ(second.Wait(), 1);
    const std::string log = Log("/work2");
    EXPECT_NE(log.find("waiting for existing instance mutex"), std::string::npos);
    EXPECT_NE(log.find("timed out, quitting"), std::string::npos);
    EXPECT_EQ(log.find("switching to page"), std::string::npos);

    // A patient one (the default wait) goes on once the first has ended.
    ChildProcess third;
    ASSERT_TRUE(Start(third, "/work2", secondArgs, Environment("3")));
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_NE(ReadWholeFile(root + "/game3.txt").find("cwd=" + root + "/game2\n"), std::string::npos);
}

TEST(LauncherEntry, MaskedCommandLineHidesPasswordAndCookie)
{
    // The process's own words are read; the test program's have neither switch.
    const qv::common::Str8 line =
        qv::launcher::MaskedCommandLine(qv::common::CommandLine({qv::common::Str16(u"x")}));
    EXPECT_EQ(std::string(line.GetBuffer()).find("***"), std::string::npos);
    LogCapture log;
    qv::common::CommandLine commandLine({Str16(u"launcher"), Str16(u"-sorvanepassword"), Str16(u"pa55"),
                                         Str16(u"-SorvaneCookie"), Str16(u"77"), Str16(u"-prodid"), Str16(u"1")});
    EXPECT_TRUE(log.Contains("argv: launcher -sorvanepassword *** -SorvaneCookie *** -prodid 1"));
    EXPECT_FALSE(log.Contains("pa55"));
}

} // namespace

namespace {

TEST(LauncherEntry, FrameLoopSleepsBetweenOneAndTwentyMilliseconds)
{
    struct Case {
        uint32_t elapsed;
        uint32_t sleep;
    } cases[] = {{0, 20}, {13, 20}, {14, 19}, {20, 13}, {32, 1}, {33, 1}, {500, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(qv::launcher::FrameSleepMilliseconds(c.elapsed), c.sleep) << c.elapsed;
}

} // namespace
