#include "qv/common/httpclient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "qv/common/commandline.h"
#include "qv/common/event.h"
#include "qv/common/httpresponsehead.h"
#include "qv/httpproxy/httpproxyconfig.h"
#include "qv/support/scriptedhttpserver.h"
#include "qv/support/testcertificates.h"

using namespace qv::common;
using qvtest::CannedAnswer;
using qvtest::ScriptedHttpServer;

namespace {

// Records every chunk and the one finished call.
class Recorder : public HttpClient::ICbRequestFinished, public HttpClient::ICbReceiveData {
public:
    void OnReceiveData(const uint8_t* bytes, int count, int) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myChunks.push_back(count);
        myBody.append(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    void OnRequestFinished(int result, int) override
    {
        myResult = result;
        ++myFinishedCalls;
        myDone.Set();
    }

    std::mutex myMutex;
    std::vector<int> myChunks;
    std::string myBody;
    int myResult = -1;
    int myFinishedCalls = 0;
    Event myDone;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        myCommandLine = new CommandLine(std::vector<Str16>{Str16(u"launcher"), Str16(u"-nohttpproxy")});
        myConfig = new qv::httpproxy::HttpProxyConfig(*myCommandLine);
        HttpClient::SetProxyConfig(myConfig);
        HttpClient::SetLowSpeedSeconds(1);
    }
    void TearDown() override
    {
        HttpClient::SetProxyConfig(nullptr);
        HttpClient::SetLowSpeedSeconds(0);
        HttpClient::SetRefuseThreadStart(false);
        delete myConfig;
        delete myCommandLine;
    }

    // Runs one GET into memory and waits (bounded) for its end.
    int Get(const std::string& url, Recorder& recorder, bool noCache = false, int attempts = 1)
    {
        EXPECT_TRUE(HttpClient::StartGet(url.c_str(), noCache, nullptr, &recorder, &recorder, attempts));
        EXPECT_TRUE(recorder.myDone.Wait(20000));
        return recorder.myResult;
    }

    CommandLine* myCommandLine = nullptr;
    qv::httpproxy::HttpProxyConfig* myConfig = nullptr;
};

std::string Repeat(size_t size)
{
    std::string text(size, 'x');
    for (size_t i = 0; i < size; ++i)
        text[i] = char('a' + i * 7 % 26);
    return text;
}

} // namespace

TEST_F(HttpClientTest, ScriptedAnswersGiveTheirResults)
{
    struct Case {
        const char* name;
        std::vector<CannedAnswer> answers;
        int result;
        std::string body;
        size_t requests;
    };
    std::string big = Repeat(5000);
    ScriptedHttpServer probe;  // only for the redirect targets' port
    std::vector<Case> cases = {
        {"ok", {ScriptedHttpServer::ok(big)}, 0, big, 1},
        {"cut short", {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", CannedAnswer::Ending::Close}}, 8, "abc", 1},
        {"bad chunk end",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", CannedAnswer::Ending::Close}},
         8,
         "hello",
         1},
        {"not found", {ScriptedHttpServer::status(404)}, 1404, "", 1},
        {"bad location", {ScriptedHttpServer::status(302, "Location: ::not a url::\r\n")}, 1302, "", 1},
        {"relative location", {ScriptedHttpServer::status(301, "Location: /elsewhere\r\n")}, 1301, "", 1},
        {"other scheme", {ScriptedHttpServer::status(302, "Location: ftp://127.0.0.1/x\r\n")}, 1302, "", 1},
        {"redirect without location", {ScriptedHttpServer::status(303)}, 1303, "", 1},
        {"no answer", {{"", CannedAnswer::Ending::NoAnswer}}, 5, "", 1},
        {"half head", {{"HTTP/1.1 200 OK\r\nContent-Le", CannedAnswer::Ending::Close}}, 5, "", 1},
        {"not http", {{"SSH-2.0-whatever\r\n\r\n", CannedAnswer::Ending::Close}}, 6, "", 1},
        {"stalled body", {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab", CannedAnswer::Ending::Stall}}, 7, "ab", 1},
        {"408 once allowed", {ScriptedHttpServer::status(408), ScriptedHttpServer::ok("late")}, 1408, "", 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        ASSERT_NE(server.port(), 0);
        for (CannedAnswer& answer : c.answers)
            server.add(answer);
        Recorder recorder;
        EXPECT_EQ(Get(server.url("/file?x=1"), recorder), c.result);
        EXPECT_EQ(recorder.myBody, c.body);
        EXPECT_EQ(recorder.myFinishedCalls, 1);
        for (int chunk : recorder.myChunks)
            EXPECT_LE(chunk, HttpClient::kChunkSize);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[0].requestLine, "GET /file?x=1 HTTP/1.1");
        EXPECT_NE(requests[0].headers.find("User-Agent: Dralvex/1.0 (Windows)"), std::string::npos);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndLoopsEnd)
{
    ScriptedHttpServer target;
    target.add(ScriptedHttpServer::ok("there"));
    ScriptedHttpServer origin;
    origin.add(ScriptedHttpServer::status(302, "Location: " + target.url("/b") + "\r\n"));
    Recorder followed;
    EXPECT_EQ(Get(origin.url("/a"), followed), 0);
    EXPECT_EQ(followed.myBody, "there");
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_EQ(target.requests()[0].requestLine, "GET /b HTTP/1.1");

    // A 200 with a Location is a redirect too.
    ScriptedHttpServer second;
    second.add(ScriptedHttpServer::ok("ignored", "Location: " + target.url("/c") + "\r\n"));
    target.add(ScriptedHttpServer::ok("final"));
    Recorder located;
    EXPECT_EQ(Get(second.url("/"), located), 0);
    EXPECT_EQ(located.myBody, "final");

    ScriptedHttpServer loop;
    for (int i = 0; i < 20; ++i)
        loop.add(ScriptedHttpServer::status(307, "Location: " + loop.url("/again") + "\r\n"));
    Recorder looped;
    EXPECT_EQ(Get(loop.url("/again"), looped), 1307);
    EXPECT_EQ(loop.requests().size(), size_t(HttpClient::kMaxRedirects + 1));
}

TEST_F(HttpClientTest, RefusedUrlsAndThreadsStartNothing)
{
    Recorder recorder;
    for (const char* url : {static_cast<const char*>(nullptr), "", "not a url", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        SCOPED_TRACE(url ? url : "null");
        EXPECT_FALSE(HttpClient::StartGet(url, false, nullptr, &recorder, &recorder, 1));
    }
    int before = Thread::GetRunningCount();
    HttpClient::SetRefuseThreadStart(true);
    EXPECT_FALSE(HttpClient::StartGet("http://127.0.0.1:1/", false, nullptr, &recorder, &recorder, 1));
    Str8 text;
    EXPECT_FALSE(ToStringDownloader("http://127.0.0.1:1/", text, false));
    HttpClient::SetRefuseThreadStart(false);
    EXPECT_EQ(Thread::GetRunningCount(), before);
    EXPECT_EQ(recorder.myFinishedCalls, 0);
}

TEST_F(HttpClientTest, ClosedPortFailsToSend)
{
    Recorder recorder;
    EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(qvtest::ClosedLoopbackPort()) + "/", recorder), 4);
}

TEST_F(HttpClientTest, NoCacheHeaderOnlyWhenAsked)
{
    ScriptedHttpServer server;
    server.add(ScriptedHttpServer::ok("a"));
    server.add(ScriptedHttpServer::ok("b"));
    Recorder first;
    Recorder second;
    EXPECT_EQ(Get(server.url("/"), first, true), 0);
    EXPECT_EQ(Get(server.url("/"), second, false), 0);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].headers.find("Cache-control: no-cache"), std::string::npos);
    EXPECT_EQ(requests[1].headers.find("Cache-control"), std::string::npos);
}

TEST_F(HttpClientTest, EnvironmentProxyIgnoredAndConfiguredProxyGetsAbsoluteForm)
{
    ScriptedHttpServer proxy;
    ScriptedHttpServer server;
    server.add(ScriptedHttpServer::ok("direct"));
    setenv("http_proxy", proxy.url("").c_str(), 1);
    Recorder direct;
    EXPECT_EQ(Get(server.url("/d"), direct), 0);
    unsetenv("http_proxy");
    EXPECT_EQ(proxy.requests().size(), 0u);
    ASSERT_EQ(server.requests().size(), 1u);

    CommandLine words(std::vector<Str16>{Str16(u"launcher")});
    qv::httpproxy::HttpProxyConfig viaProxy(words);
    std::string proxyHost = "127.0.0.1:" + std::to_string(proxy.port());
    viaProxy.SetStaticProxy((proxyHost + ";10.0.0.1:9").c_str());
    HttpClient::SetProxyConfig(&viaProxy);
    proxy.add(ScriptedHttpServer::ok("proxied"));
    Recorder proxied;
    EXPECT_EQ(Get("http://origin.invalid:8080/p?q=1", proxied), 0);
    HttpClient::SetProxyConfig(myConfig);
    EXPECT_EQ(proxied.myBody, "proxied");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].requestLine, "GET http://origin.invalid:8080/p?q=1 HTTP/1.1");
}

TEST_F(HttpClientTest, StringHelperAppendsAndFailsOn408)
{
    ScriptedHttpServer server;
    server.add(ScriptedHttpServer::ok("body"));
    Str8 text("kept:");
    EXPECT_TRUE(ToStringDownloader(server.url("/").c_str(), text, false));
    EXPECT_STREQ(text.GetBuffer(), "kept:body");

    server.add(ScriptedHttpServer::status(408));
    server.add(ScriptedHttpServer::status(408));
    server.add(ScriptedHttpServer::ok("late"));
    Str8 refused;
    EXPECT_FALSE(ToStringDownloader(server.url("/").c_str(), refused, false));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpClientTest, FileHelperRetries408AndDigestsTheBody)
{
    std::string body = Repeat(1000003);
    ScriptedHttpServer server;
    server.add(ScriptedHttpServer::status(408));
    server.add(ScriptedHttpServer::status(408));
    server.add(ScriptedHttpServer::ok(body));
    char path[] = "/tmp/qvhttpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    struct Progress : IDownloadProgressListener {
        void OnPatchProgress(uint64_t total, uint64_t soFar) override
        {
            myTotal = total;
            myLast = soFar;
        }
        uint64_t myTotal = 0;
        uint64_t myLast = 0;
    } progress;
    char md5Text[33] = {};
    uint64_t count = 0;
    uint64_t running = 7;
    EXPECT_TRUE(ToFileDownloader(server.url("/big").c_str(), path, md5Text, &progress, 5000000, &count, &running));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(count, body.size());
    EXPECT_EQ(running, 7 + body.size());
    EXPECT_EQ(progress.myTotal, 5000000u);
    EXPECT_EQ(progress.myLast, 7 + body.size());

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    ASSERT_EQ(EVP_Digest(body.data(), body.size(), digest, &digestSize, EVP_md5(), nullptr), 1);
    char expected[33];
    for (int i = 0; i < 16; ++i)
        snprintf(expected + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(md5Text, expected);
    std::ifstream written(path, std::ios::binary);
    std::string onDisk((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(onDisk == body);

    // A 404 leaves the file untouched: it is only opened once a 200 head is complete.
    server.add(ScriptedHttpServer::status(404));
    EXPECT_FALSE(ToFileDownloader(server.url("/gone").c_str(), path, md5Text, nullptr, 0, &count, nullptr));
    EXPECT_EQ(count, 0u);
    std::ifstream again(path, std::ios::binary);
    std::string still((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(still.size(), body.size());
    unlink(path);
}

TEST_F(HttpClientTest, FileHelperDigestSpansManyHashBlocks)
{
    // More than the hasher's blocks in flight, so each is reused several times.
    std::string body = Repeat(9 * 1048576 + 3);
    for (size_t i = 0; i < body.size(); i += 4093)
        body[i] = char(i / 4093);
    ScriptedHttpServer server;
    server.add(ScriptedHttpServer::ok(body));
    char path[] = "/tmp/qvhttpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    char md5Text[33] = {};
    uint64_t count = 0;
    EXPECT_TRUE(ToFileDownloader(server.url("/many").c_str(), path, md5Text, nullptr, 0, &count, nullptr));
    EXPECT_EQ(count, body.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    ASSERT_EQ(EVP_Digest(body.data(), body.size(), digest, &digestSize, EVP_md5(), nullptr), 1);
    char expected[33];
    for (int i = 0; i < 16; ++i)
        snprintf(expected + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(md5Text, expected);
    unlink(path);
}

TEST(HttpResponseHead, ReadsStatusAndLocationAndRefusesGarbage)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool readable;
        bool complete;
        int status;
        const char* location;
    } cases[] = {
        {"ok", {"HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "\r\n"}, true, true, 200, ""},
        {"no reason", {"HTTP/1.0 404\r\n", "\r\n"}, true, true, 404, ""},
        {"http2", {"HTTP/2 301 \r\n", "LOCATION:\t http://a.test/b \r\n", "\r\n"}, true, true, 301, "http://a.test/b"},
        {"interim then final", {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 204 No Content\r\n", "\r\n"}, true, true, 204, ""},
        {"head not ended", {"HTTP/1.1 200 OK\r\n", "X: y\r\n"}, true, false, 200, ""},
        {"four digits", {"HTTP/1.1 2000 OK\r\n"}, false, false, 0, ""},
        {"not http", {"SSH-2.0-x\r\n"}, false, false, 0, ""},
        {"below 100", {"HTTP/1.1 099 Low\r\n"}, false, false, 0, ""},
        {"no space", {"HTTP/1.1200 OK\r\n"}, false, false, 0, ""},
        {"locationx is not location", {"HTTP/1.1 200 OK\r\n", "Locationx: /a\r\n", "\r\n"}, true, true, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponseHead head;
        bool readable = true;
        for (const std::string& line : c.lines)
            readable = head.AddLine(line.data(), line.size()) && readable;
        EXPECT_EQ(readable, c.readable);
        EXPECT_EQ(head.IsUnreadable(), !c.readable);
        EXPECT_EQ(head.IsComplete(), c.complete);
        if (c.readable) {
            EXPECT_EQ(head.GetStatus(), c.status);
        }
        EXPECT_STREQ(head.GetLocation().GetBuffer(), c.location);
    }
    HttpResponseHead endless;
    std::string line = "HTTP/1.1 200 OK\r\n";
    ASSERT_TRUE(endless.AddLine(line.data(), line.size()));
    std::string header = "X: y\r\n";
    int accepted = 0;
    while (endless.AddLine(header.data(), header.size()) && accepted < 10000)
        ++accepted;
    EXPECT_LT(accepted, HttpResponseHead::kMaxLineCount);
    std::string huge = "X: " + std::string(HttpResponseHead::kMaxLineLength, 'a');
    HttpResponseHead longLine;
    ASSERT_TRUE(longLine.AddLine(line.data(), line.size()));
    EXPECT_FALSE(longLine.AddLine(huge.data(), huge.size()));
}

TEST_F(HttpClientTest, HttpsTrustsOnlyTheGivenAuthority)
{
    qvtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    ScriptedHttpServer server(certificates.serverContext());
    server.add(ScriptedHttpServer::ok("secret"));
    server.add(ScriptedHttpServer::ok("never"));
    HttpClient::SetCaFile(certificates.caFile().c_str());
    Recorder trusted;
    EXPECT_EQ(Get(server.url("/s"), trusted), 0);
    EXPECT_EQ(trusted.myBody, "secret");
    HttpClient::SetCaFile(nullptr);
    // The system store does not know the test authority: the handshake fails.
    Recorder untrusted;
    EXPECT_EQ(Get(server.url("/s"), untrusted), 4);
    EXPECT_EQ(untrusted.myBody, "");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].requestLine, "GET /s HTTP/1.1");
}
