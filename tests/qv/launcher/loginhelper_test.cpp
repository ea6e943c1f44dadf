#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcherpagetest.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/common/commandline.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/settings.h"

namespace {

using namespace qv::launcher;
using qv::common::Str16;
using qv::common::Str8;
using LauncherPageTest::LogCapture;

class LoginHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/loginhelperXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        char cwd[4096] = {};
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previousFolder = cwd;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        SetSettingsPath((folder + "/settings.ini").c_str());
        SetPasswordKeyPath((folder + "/config/Norwend/Launcher/password.key").c_str());
    }
    void TearDown() override
    {
        SetPasswordKeyPath(nullptr);
        SetSettingsPath(nullptr);
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    std::string Setting(const char* section, const char* key)
    {
        char buffer[512] = {};
        ReadSetting(section, key, "", buffer, sizeof(buffer));
        return buffer;
    }
    qv::common::CommandLine NoSwitches() { return qv::common::CommandLine({Str16(u"launcher")}); }
    std::string folder;
    std::string previousFolder;
};

TEST_F(LoginHelperTest, CredentialsRoundTripThroughTheSettingsFileSealed)
{
    for (const char16_t* password : {u"p\u00e4 ss1", u"bob", u"x"}) {
        LoginHelper::StoreCredentials(Str16(password), Str16(u"bob"));
        const std::string stored = Setting("Settings", "Password");
        EXPECT_EQ(Setting("Settings", "Username"), "bob");
        EXPECT_EQ(stored.find("bob"), std::string::npos);
        // Two stores of one password differ: every seal takes a new nonce.
        LoginHelper::StoreCredentials(Str16(password), Str16(u"bob"));
        EXPECT_NE(Setting("Settings", "Password"), stored);
        Str16 user, back;
        ASSERT_TRUE(LoginHelper::GetStoredCredentials(NoSwitches(), user, back));
        EXPECT_TRUE(user == Str16(u"bob"));
        EXPECT_TRUE(back == Str16(password));
    }
    struct stat info {};
    ASSERT_EQ(stat((folder + "/config/Norwend/Launcher/password.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder + "/settings.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoginHelperTest, AChangedCharacterFailsTheReadKeepsTheUserAndLogsIt)
{
    LoginHelper::StoreCredentials(Str16(u"secret"), Str16(u"  bob\t"));
    std::string stored = Setting("Settings", "Password");
    stored[10] = stored[10] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(WriteSetting("Settings", "Password", stored.c_str()));
    LogCapture log;
    Str16 user, password;
    EXPECT_FALSE(LoginHelper::GetStoredCredentials(NoSwitches(), user, password));
    EXPECT_TRUE(user == Str16(u"bob"));
    EXPECT_TRUE(log.Contains("DEBUG") && log.Contains("Failed to decrypt the user password"));
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(LoginHelperTest, AnotherKeyOrAForeignTextCannotBeRead)
{
    LoginHelper::StoreCredentials(Str16(u"secret"), Str16(u"bob"));
    const std::string stored = Setting("Settings", "Password");
    char16_t out[kDecryptedPasswordBytes / 2];
    ASSERT_TRUE(DecryptPassword(stored.c_str(), out));
    SetPasswordKeyPath((folder + "/other.key").c_str());
    ASSERT_TRUE(InitPasswordKey());
    EXPECT_FALSE(DecryptPassword(stored.c_str(), out));
    for (const char* text : {"", "!!!!", "AAAA", "QUJD"})
        EXPECT_FALSE(DecryptPassword(text, out)) << text;
    // A key file of the wrong size is refused: nothing is stored.
    SetPasswordKeyPath((folder + "/short.key").c_str());
    FILE* file = std::fopen((folder + "/short.key").c_str(), "w");
    std::fputs("short", file);
    std::fclose(file);
    EXPECT_FALSE(InitPasswordKey());
    char sealed[kEncryptedPasswordSize];
    EXPECT_FALSE(EncryptPassword(u"secret", sealed));
}

TEST_F(LoginHelperTest, LongestStoredPasswordFitsTheReadBuffer)
{
    const Str16 password(32, u'\u00e9');
    LoginHelper::StoreCredentials(password, Str16(u"bob"));
    EXPECT_LT(Setting("Settings", "Password").size(), 128u);
    Str16 user, back;
    ASSERT_TRUE(LoginHelper::GetStoredCredentials(NoSwitches(), user, back));
    EXPECT_TRUE(back == password);
}

TEST_F(LoginHelperTest, CommandLineCredentialsAreTakenAsTheyStand)
{
    qv::common::CommandLine commandLine(
        {Str16(u"launcher"), Str16(u"-sorvaneusername"), Str16(u" bob "), Str16(u"-sorvanepassword"), Str16(u" pw ")});
    WriteSetting("Settings", "Username", "stored");
    Str16 user, password;
    ASSERT_TRUE(LoginHelper::GetStoredCredentials(commandLine, user, password));
    EXPECT_TRUE(user == Str16(u" bob "));
    EXPECT_TRUE(password == Str16(u" pw "));
}

TEST_F(LoginHelperTest, ClearWritesEmptyValues)
{
    LoginHelper::StoreCredentials(Str16(u"secret"), Str16(u"bob"));
    LoginHelper::ClearStoredCredentials();
    EXPECT_EQ(Setting("Settings", "Username"), "");
    EXPECT_EQ(Setting("Settings", "Password"), "");
    Str16 user, password;
    EXPECT_FALSE(LoginHelper::GetStoredCredentials(NoSwitches(), user, password));
}

TEST_F(LoginHelperTest, SaveOnlineReadsTrueOnlyForItsTwoSpellings)
{
    EXPECT_TRUE(GetSaveOnline());  // missing
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"true", true}, {"True", true}, {"TRUE", false}, {"yes", false}, {"1", false}, {"false", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(WriteSetting("Settings", "SaveOnline", c.value));
        EXPECT_EQ(GetSaveOnline(), c.on);
    }
    SetSaveOnline(true);
    EXPECT_EQ(Setting("Settings", "SaveOnline"), "true");
    SetSaveOnline(false);
    EXPECT_EQ(Setting("Settings", "SaveOnline"), "false");
}

TEST_F(LoginHelperTest, OverLongNameIsAFatalCheck)
{
    EXPECT_DEATH(LoginHelper::StoreCredentials(Str16(u"pw"), Str16(65, u'a')), "invariant");
    EXPECT_DEATH(LoginHelper::StoreCredentials(Str16(65, u'a'), Str16(u"bob")), "invariant");
}

TEST(LoginChecks, UserNames)
{
    struct Case {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"ab", false},          {u"abc", true},        {u"a1.b-c_d", true}, {u"with blank", false},
        {u"caf\u00e9", false},   {u"back\\slash", false}, {u"tab\tx", false},  {u"x~y", false},
        {u"\u0418\u0432\u0430\u043d", false}, {u"", false}, {u"AbC123", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
        EXPECT_EQ(IsValidUsername(c.name), c.valid);
    }
    EXPECT_TRUE(HasForbiddenUsernameCharacters(u"caf\u00e9"));
    EXPECT_FALSE(HasForbiddenUsernameCharacters(u"plain"));
}

TEST(LoginChecks, PasswordControlCharacters)
{
    struct Case {
        const char16_t* password;
        bool control;
    } cases[] = {
        {u"with space", false}, {u"p\u00e4ss", false}, {u"tab\there", true}, {u"del\u007f", true},
        {u"nl\n", true},        {u"", false},          {u"\u0085x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.password)));
        EXPECT_EQ(HasControlCharacters(c.password), c.control);
    }
}

TEST(LoginChecks, WideToUtf8FitsOrFails)
{
    char out[8];
    EXPECT_TRUE(WideToUtf8(u"", out, sizeof(out)));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(WideToUtf8(u"\u00e4bc", out, sizeof(out)));
    EXPECT_STREQ(out, "\xC3\xA4" "bc");
    EXPECT_FALSE(WideToUtf8(u"\u00e4\u00e4\u00e4\u00e4", out, sizeof(out)));
    EXPECT_STREQ(out, "");
}

class RecordingOutcome : public LoginHelper::ILoginOutcomeListener {
public:
    void OnLoginOutcome(int32_t code, const char16_t*) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

TEST(LoginHelperOutcome, AnswersMapToThreeOneZeroExactlyOnce)
{
    qv::sorvanedll::ScriptedService service;
    qv::sorvanedll::SetServiceBackend(&service);
    {
        qv::sorvanedll::SorvaneSession session;
        struct Case {
            bool ok;
            const char* result;
            int32_t code;
        } cases[] = {{true, "3", 3}, {true, "1", 1}, {true, "0", 0}, {true, "7", 0}, {false, "", 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.result);
            if (c.ok) {
                qv::sorvanedll::ServiceRecord answer;
                answer.values["result"] = c.result;
                service.Queue("LogIn", answer);
            } else {
                service.QueueFailure("LogIn");
            }
            LoginHelper helper;
            RecordingOutcome outcome;
            helper.LogIn(session, &outcome, "bob", u"pw");
            session.Update();
            session.Update();
            EXPECT_EQ(outcome.codes, std::vector<int32_t>{c.code});
            // A stray second answer for the same request is not passed on.
            helper.OnLogIn(1, 3);
            helper.OnRequestFailed(1);
            EXPECT_EQ(outcome.codes.size(), 1u);
        }
    }
    qv::sorvanedll::SetServiceBackend(nullptr);
}

} // namespace
