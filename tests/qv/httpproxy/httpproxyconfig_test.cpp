#include "qv/httpproxy/httpproxyconfig.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qv/common/commandline.h"
#include "qv/common/logger.h"
#include "qv/serverbox/resolver.h"
#include "qv/support/scriptedhttpserver.h"

using namespace qv::common;
using qv::httpproxy::HttpProxyConfig;

namespace {

std::map<std::string, std::string> theEnvironment;

const char* FakeEnvironment(const char* name)
{
    auto found = theEnvironment.find(name);
    return found == theEnvironment.end() ? nullptr : found->second.c_str();
}

bool NoLookup(const char*, uint32_t*)
{
    return false;
}

int NoSocket(int* error)
{
    *error = 24;
    return -1;
}

CommandLine Words(std::vector<const char16_t*> words)
{
    std::vector<Str16> all = {Str16(u"launcher")};
    for (const char16_t* word : words)
        all.push_back(Str16(word));
    return CommandLine(all);
}

class ProxyLineCapture : public LoggerBackend {
public:
    ProxyLineCapture() : LoggerBackend(false)
    {
        Logger* logger = Logger::GetLoggers();
        myLevel = logger->GetLevel();
        logger->AddBackend(this);
        logger->SetLevel(LOG_DEBUG);
    }
    ~ProxyLineCapture() override
    {
        Logger::GetLoggers()->SetLevel(myLevel);
        Logger::GetLoggers()->RemoveBackend(this);
    }
    void Flush() override {}
    void Write(const char* line) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Keep the message after the location column.
        size_t cut = text.find("): ");
        myLines.push_back(cut == std::string::npos ? text : text.substr(cut + 3));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        std::vector<std::string> lines;
        lines.swap(myLines);
        return lines;
    }

private:
    std::mutex myMutex;
    std::vector<std::string> myLines;
    int myLevel;
};

bool EndsWithEach(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    if (lines.size() != expected.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() < expected[i].size() ||
            lines[i].compare(lines[i].size() - expected[i].size(), expected[i].size(), expected[i]) != 0)
            return false;
    return true;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST(HttpProxyConfig, SwitchesAndStaticSetting)
{
    struct Case {
        const char* name;
        std::vector<const char16_t*> words;
        const char* settingsProxy;  // null: the entry does not override
        bool useProxy;
        const char* proxy;
        const char* line;
    } cases[] = {
        {"httpproxy", {u"-httpproxy", u"proxy.lan:8080"}, nullptr, true, "proxy.lan:8080", "Using static proxy proxy.lan:8080"},
        {"nohttpproxy", {u"-nohttpproxy"}, nullptr, false, "", "Wont use proxy (manually specified)"},
        {"nohttpproxy wins", {u"-nohttpproxy", u"-httpproxy", u"x:1"}, nullptr, false, "", "Wont use proxy (manually specified)"},
        {"settings win", {u"-nohttpproxy"}, "settings:3128", true, "settings:3128", "Using static proxy settings:3128"},
        {"settings empty", {u"-httpproxy", u"x:1"}, "", true, "x:1", "Using static proxy x:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine words = Words(c.words);
        HttpProxyConfig config(words);
        if (c.settingsProxy)
            config.SetStaticProxy(c.settingsProxy);
        ProxyLineCapture capture;
        Str8 proxy("old");
        EXPECT_EQ(config.GetProxyForHost("example.test", proxy), c.useProxy);
        EXPECT_STREQ(proxy.GetBuffer(), c.proxy);
        auto lines = capture.Take();
        EXPECT_TRUE(EndsWithEach(lines, {c.line})) << Join(lines);
    }
}

TEST(HttpProxyConfig, DirectTestAgainstListeningAndClosedPorts)
{
    qvtest::ScriptedHttpServer listening;
    CommandLine words = Words({});
    HttpProxyConfig config(words);
    theEnvironment = {{"http_proxy", "proxy.lan:3128"}};
    config.SetEnvironmentLookup(FakeEnvironment);
    config.SetDirectTest(listening.port(), 2000);
    ProxyLineCapture capture;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Str8 proxy("old");
        EXPECT_FALSE(config.GetProxyForHost("127.0.0.1", proxy));
        EXPECT_STREQ(proxy.GetBuffer(), "");
        auto lines = capture.Take();
        EXPECT_TRUE(EndsWithEach(lines, {"Testing direct connection to 127.0.0.1", "Successfully resolved 127.0.0.1",
                                         "Successfully created direct connection to 127.0.0.1"}))
            << Join(lines);
    }
    EXPECT_FALSE(config.IsAutodetecting());

    config.SetDirectTest(qvtest::ClosedLoopbackPort(), 2000);
    Str8 proxy;
    EXPECT_TRUE(config.GetProxyForHost("127.0.0.1", proxy));
    EXPECT_STREQ(proxy.GetBuffer(), "proxy.lan:3128");
    auto lines = capture.Take();
    EXPECT_TRUE(EndsWithEach(lines, {"Testing direct connection to 127.0.0.1", "Successfully resolved 127.0.0.1",
                                     "Direct connection to 127.0.0.1 failed",
                                     "Autodetecting proxy settings for host 127.0.0.1",
                                     "Autodetected proxy: proxy.lan:3128"}))
        << Join(lines);
    EXPECT_TRUE(config.IsAutodetecting());

    // From now on every host goes straight to auto-detection, even one that would connect.
    config.SetDirectTest(listening.port(), 2000);
    theEnvironment.clear();
    Str8 later("old");
    EXPECT_FALSE(config.GetProxyForHost("127.0.0.1", later));
    EXPECT_STREQ(later.GetBuffer(), "");
    lines = capture.Take();
    EXPECT_TRUE(EndsWithEach(lines, {"Autodetecting proxy settings for host 127.0.0.1", "No proxy detected"}))
        << Join(lines);
}

TEST(HttpProxyConfig, UnresolvableHostsAndSocketShortageUseNoProxy)
{
    qv::serverbox::Resolver::SetLookup(NoLookup);
    {
        qv::serverbox::Resolver resolver;
        CommandLine words = Words({});
        HttpProxyConfig config(words);
        config.SetResolver(&resolver);
        ProxyLineCapture capture;
        for (const char* host : {"nowhere.test", "127.0.0.1:8080"}) {
            SCOPED_TRACE(host);
            Str8 proxy("old");
            EXPECT_FALSE(config.GetProxyForHost(host, proxy));
            EXPECT_STREQ(proxy.GetBuffer(), "old");
            auto lines = capture.Take();
            EXPECT_TRUE(EndsWithEach(lines, {std::string("Testing direct connection to ") + host,
                                             std::string("Resolve did not result in an address for ") + host +
                                                 ", bailing"}))
                << Join(lines);
        }
        config.SetSocketFactory(NoSocket);
        Str8 proxy("old");
        EXPECT_FALSE(config.GetProxyForHost("127.0.0.1", proxy));
        EXPECT_STREQ(proxy.GetBuffer(), "");
        EXPECT_FALSE(config.IsAutodetecting());
        auto lines = capture.Take();
        ASSERT_EQ(lines.size(), 2u) << Join(lines);
        EXPECT_NE(lines[1].find("ERROR"), std::string::npos) << lines[1];
    }
    qv::serverbox::Resolver::SetLookup(nullptr);
}

TEST(HttpProxyConfig, EnvironmentProxiesHonourNoProxy)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* host;
        const char* proxy;
    } cases[] = {
        {"none", {}, "a.test", ""},
        {"lower case first", {{"http_proxy", "p:1"}, {"HTTP_PROXY", "q:2"}}, "a.test", "p:1"},
        {"upper case", {{"HTTP_PROXY", "q:2"}}, "a.test", "q:2"},
        {"list", {{"http_proxy", "p:1"}, {"https_proxy", "s:2"}, {"ALL_PROXY", "p:1"}}, "a.test", "p:1;s:2"},
        {"bypassed domain", {{"http_proxy", "p:1"}, {"no_proxy", "other.test, example.com"}}, "www.example.com:8080", ""},
        {"bypassed dot", {{"http_proxy", "p:1"}, {"NO_PROXY", ".example.com"}}, "example.com", ""},
        {"not a suffix of a label", {{"http_proxy", "p:1"}, {"no_proxy", "ample.com"}}, "example.com", "p:1"},
        {"star", {{"all_proxy", "p:1"}, {"no_proxy", "*"}}, "a.test", ""},
    };
    CommandLine words = Words({});
    HttpProxyConfig config(words);
    config.SetEnvironmentLookup(FakeEnvironment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theEnvironment = c.environment;
        Str8 proxy("old");
        config.AutodetectProxy(c.host, proxy);
        EXPECT_STREQ(proxy.GetBuffer(), c.proxy);
    }
    theEnvironment.clear();
}

TEST(HttpProxyConfig, SatelliteListHost)
{
    HttpProxyConfig::SetSatelliteListHosts("dev.example.test", "uat.example.test", "cdn.example.test");
    struct Case {
        std::vector<const char16_t*> words;
        const char* host;
    } cases[] = {
        {{}, "cdn.example.test/sorvane"},
        {{u"-sorvanedev"}, "dev.example.test"},
        {{u"-sorvaneuat"}, "uat.example.test"},
        {{u"-sorvanedev", u"-satellite_list_url", u"sat.test/list"}, "sat.test/list"},
    };
    for (const Case& c : cases) {
        CommandLine words = Words(c.words);
        EXPECT_STREQ(qv::httpproxy::GetSatelliteListHost(words).GetBuffer(), c.host);
    }
    HttpProxyConfig::SetSatelliteListHosts("", "", "");
}
