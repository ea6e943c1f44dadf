#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sorvaneapi/scriptedservice.h"
#include "platform/sorvaneapi/servicebackend.h"
#include "platform/sorvaneapi/sorvaneapi.h"

namespace {

using namespace qv::sorvanedll;

TEST(SorvaneServiceRecord, RoundTripKeepsTextsListsAndEscapes)
{
    ServiceRecord record;
    record.values["user"] = "bob \"the\" \\ builder\n\x01";
    record.values["password"] = "p\xC3\xA4 ss1";
    record.items = {"a", "", "c,d"};
    const std::string wire = EncodeServiceRecord(record);
    ServiceRecord back;
    ASSERT_TRUE(DecodeServiceRecord(wire.data(), wire.size(), back));
    EXPECT_EQ(back.values, record.values);
    EXPECT_EQ(back.items, record.items);
}

TEST(SorvaneServiceRecord, ReadsNumbersTruthValuesAndSurrogatePairs)
{
    const std::string text = R"( {"result": 3, "banned": true, "neg": -12, "text": "\u00e4\ud83d\ude00\ud800x"} )";
    ServiceRecord record;
    ASSERT_TRUE(DecodeServiceRecord(text.data(), text.size(), record));
    EXPECT_EQ(record.GetInt("result"), 3);
    EXPECT_EQ(record.GetInt("banned"), 1);
    EXPECT_EQ(record.GetInt("neg"), -12);
    EXPECT_EQ(record.Get("text"), "\xC3\xA4\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(SorvaneServiceRecord, RefusesEverythingButTheFlatShapeAndKeepsTheRecord)
{
    const char* bad[] = {
        "",          "{",           "[]",           "{\"a\":}",        "{\"a\":{}}",   "{\"a\":\"x\"} trailing",
        "{\"a\" 1}", "{\"a\":\"\\q\"}", "{\"a\":\"\x01\"}", "{\"items\":[1]}", "{\"a\":1,}", "{\"a\":\"\\u12\"}",
        "{\"a\":123456789012345678901234}", "{\"a\":\"unterminated}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ServiceRecord record;
        record.values["kept"] = "yes";
        EXPECT_FALSE(DecodeServiceRecord(text, std::strlen(text), record));
        EXPECT_EQ(record.Get("kept"), "yes");
    }
}

TEST(SorvaneServiceAddress, PlainHttpOnlyToLoopback)
{
    struct Case {
        const char* address;
        bool usable;
    } cases[] = {
        {"http://127.0.0.1:8080", true},  {"http://127.1.2.3/x", true},       {"http://localhost:1", true},
        {"http://[::1]:99", true},        {"https://service.example", true},  {"http://service.example", false},
        {"http://10.0.0.1", false},       {"http://127.0.0.1.evil.example", false},
        {"http://user@127.0.0.1", false}, {"ftp://127.0.0.1", false},         {"", false},
        {"https://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsUsableServiceAddress(c.address), c.usable);
    }
    EXPECT_FALSE(IsUsableServiceAddress(nullptr));
}

TEST(SorvaneSaveData, Base64RoundTripAndSafeNames)
{
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                    std::string("\0\xff\x10 z", 5)}) {
        std::string back;
        ASSERT_TRUE(DecodeSaveData(EncodeSaveData(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_FALSE(DecodeSaveData("abc", out));
    EXPECT_FALSE(DecodeSaveData("a=bc", out));
    EXPECT_FALSE(DecodeSaveData("ab!c", out));
    EXPECT_TRUE(IsSafeSaveName("slot 1.sav"));
    for (const char* name : {"", ".hidden", "../up", "a/b", "a\\b", " lead"})
        EXPECT_FALSE(IsSafeSaveName(name)) << name;
    EXPECT_FALSE(IsSafeSaveName(std::string(129, 'a')));
}

class RecordingSessionListener : public ILogInListener, public IValidateUsernameListener, public ICreateAccountListener {
public:
    void OnLogIn(uint32_t id, int32_t result) override { events.push_back("login " + std::to_string(id) + " " + std::to_string(result)); }
    void OnRequestFailed(uint32_t id) override { events.push_back("failed " + std::to_string(id)); }
    void OnValidateUsername(uint32_t id, int32_t result, const char* const* suggestions, uint32_t count) override
    {
        std::string text = "validate " + std::to_string(id) + " " + std::to_string(result);
        for (uint32_t i = 0; i < count; ++i)
            text += std::string(" ") + suggestions[i];
        events.push_back(text);
    }
    void OnCreateAccount(uint32_t id, int32_t result) override
    {
        events.push_back("create " + std::to_string(id) + " " + std::to_string(result));
    }
    std::vector<std::string> events;
};

class SorvaneSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SetServiceBackend(&service); }
    void TearDown() override { SetServiceBackend(nullptr); }
    ScriptedService service;
};

TEST_F(SorvaneSessionTest, IdsStartAtOneAndAnswersComeOnlyInsideUpdateOnce)
{
    SorvaneSession session;
    RecordingSessionListener listener;
    ServiceRecord three;
    three.values["result"] = "3";
    service.Queue("LogIn", three);
    service.QueueFailure("LogIn", 1);
    const uint32_t first = session.GetRequestUniqueId();
    const uint32_t second = session.GetRequestUniqueId();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    session.LogIn(first, &listener, "bob", u"p\u00e4ss");
    session.LogIn(second, &listener, "bob", u"x");
    EXPECT_TRUE(listener.events.empty());
    session.Update();
    EXPECT_EQ(listener.events, std::vector<std::string>{"login 1 3"});
    session.Update();
    session.Update();
    session.Update();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"login 1 3", "failed 2"}));
    ASSERT_EQ(service.GetCalls().size(), 2u);
    EXPECT_EQ(service.GetCalls()[0].request.Get("password"), "p\xC3\xA4ss");
}

TEST_F(SorvaneSessionTest, UnscriptedOperationsFailAndResultsOutOfRangeAreFailures)
{
    SorvaneSession session;
    RecordingSessionListener listener;
    ServiceRecord taken;
    taken.values["result"] = "2";
    taken.items = {"bob1", "bob_2"};
    service.Queue("ValidateUsername", taken);
    ServiceRecord odd;
    odd.values["result"] = "16";
    service.Queue("CreateAccount", odd);
    session.ValidateUsername(1, &listener, "bob");
    session.CreateAccount(2, &listener, "a@b.c", "bob", u"pw", "US", "en", 1, 2, 1990, true, false);
    session.LogIn(3, &listener, "bob", u"pw");
    session.Update();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"validate 1 2 bob1 bob_2", "failed 2", "failed 3"}));
}

class RecordingFiles : public IFileCallback, public ISavegameSyncCallback {
public:
    void OnFileWritten(const char* path) override { files.push_back(path); }
    void OnSavegameSyncFailed() override { ++failures; }
    std::vector<std::string> files;
    int failures = 0;
};

class SorvaneProxyTest : public SorvaneSessionTest {
protected:
    void SetUp() override
    {
        SorvaneSessionTest::SetUp();
        char pattern[] = "/tmp/sorvaneproxyXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        SetSaveFolder((folder + "/saves").c_str());
    }
    void TearDown() override
    {
        SetSaveFolder(nullptr);
        SorvaneSessionTest::TearDown();
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    std::string folder;
};

TEST_F(SorvaneProxyTest, StartFailsWithoutAUsableServiceAddress)
{
    SetServiceBackend(nullptr);
    SetServiceAddress("http://service.example");
    Proxy proxy(nullptr);
    EXPECT_FALSE(proxy.Start());
    SetServiceAddress("");
    EXPECT_FALSE(proxy.Start());
}

TEST_F(SorvaneProxyTest, DownloadWritesSavesPrivatelyAndUploadSendsThemBack)
{
    RecordingFiles files;
    Proxy proxy(&files);
    proxy.SetSavegameSyncCallback(&files);
    proxy.SetCookie(7);
    ASSERT_TRUE(proxy.Start());
    EXPECT_EQ(service.GetCookie(), 7u);
    SorvaneSession session;
    ServiceRecord list;
    list.items = {"slot1", EncodeSaveData("hello")};
    service.Queue("ListSaves", list, ScriptedService::kHeld);
    proxy.StartSavegameSync(0, nullptr);
    session.Update();
    EXPECT_FALSE(proxy.IsSavegamesInSync());
    service.Release();
    session.Update();
    EXPECT_TRUE(proxy.IsSavegamesInSync());
    ASSERT_EQ(files.files.size(), 1u);
    EXPECT_EQ(files.files[0], folder + "/saves/slot1");
    struct stat info {};
    ASSERT_EQ(stat(files.files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    service.SetDefault("PutSave", {});
    proxy.StartProcessingSavegameSyncTasks();
    EXPECT_FALSE(proxy.IsSavegamesInSync());
    session.Update();
    EXPECT_TRUE(proxy.IsSavegamesInSync());
    ASSERT_EQ(service.CountCalls("PutSave"), 1u);
    EXPECT_EQ(service.GetCalls().back().request.Get("name"), "slot1");
    EXPECT_EQ(files.failures, 0);
}

TEST_F(SorvaneProxyTest, AnUnsafeSaveNameFailsTheSyncAndWritesNothing)
{
    RecordingFiles files;
    Proxy proxy(&files);
    proxy.SetSavegameSyncCallback(&files);
    ASSERT_TRUE(proxy.Start());
    SorvaneSession session;
    ServiceRecord list;
    list.items = {"../escape", EncodeSaveData("x")};
    service.Queue("ListSaves", list);
    proxy.StartSavegameSync(0, nullptr);
    session.Update();
    EXPECT_EQ(files.failures, 1);
    EXPECT_FALSE(proxy.IsSavegamesInSync());
    EXPECT_TRUE(files.files.empty());
    EXPECT_NE(access((folder + "/escape").c_str(), F_OK), 0);
}

TEST_F(SorvaneProxyTest, StoppedSyncIgnoresLateAnswersAndOfflineSavesAreInSync)
{
    RecordingFiles files;
    Proxy proxy(&files);
    proxy.SetSavegameSyncCallback(&files);
    ASSERT_TRUE(proxy.Start());
    SorvaneSession session;
    service.QueueFailure("ListSaves", ScriptedService::kHeld);
    proxy.StartSavegameSync(0, nullptr);
    proxy.StopSavegameSync();
    service.Release();
    session.Update();
    EXPECT_EQ(files.failures, 0);
    EXPECT_FALSE(proxy.IsSavegamesInSync());
    proxy.SetUseOnlineSave(false);
    proxy.StartSavegameSync(0, nullptr);
    EXPECT_TRUE(proxy.IsSavegamesInSync());
    EXPECT_EQ(service.CountCalls("ListSaves"), 1u);
}

TEST_F(SorvaneProxyTest, ProxyTextIsBoundedAndOnlyGivenWhenSet)
{
    Proxy proxy(nullptr);
    char text[Proxy::kProxyTextSize];
    EXPECT_FALSE(proxy.GetProxyIfNeeded("host", 80, text, sizeof(text)));
    EXPECT_STREQ(text, "");
    proxy.SetStaticProxy("proxy.example:3128");
    ASSERT_TRUE(proxy.GetProxyIfNeeded("host", 80, text, sizeof(text)));
    EXPECT_STREQ(text, "proxy.example:3128");
    char small[6];
    ASSERT_TRUE(proxy.GetProxyIfNeeded("host", 80, small, sizeof(small)));
    EXPECT_STREQ(small, "proxy");
}

} // namespace
