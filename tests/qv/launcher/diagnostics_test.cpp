#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launchertest.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/launcher/diagnostics.h"

namespace {

using namespace qv::launcher;
using Platform::NetInfo::AdapterRecord;
using Platform::NetInfo::NetworkSnapshot;
using Platform::NetInfo::RouteRecord;

NetworkSnapshot LinkLocalOnly()
{
    NetworkSnapshot snapshot;
    snapshot.osName = "Linux 6.1";
    snapshot.adaptersRead = true;
    snapshot.routesRead = true;
    AdapterRecord adapter;
    adapter.name = "eth0";
    adapter.index = 2;
    adapter.physicalAddress = {0x00, 0x1a, 0x2b, 0x0c, 0xd4, 0xe5};
    adapter.mtu = 1500;
    adapter.hardwareType = 1;
    adapter.operState = "up";
    adapter.addresses.push_back({"169.254.3.4", "255.255.0.0"});
    snapshot.adapters.push_back(adapter);
    return snapshot;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(NetworkReport, LinkLocalOnlyGetsThreeLinesAndTheBox)
{
    const std::string report = FormatNetworkReport(LinkLocalOnly(), false);
    EXPECT_EQ(report.rfind("\r\n--------------------- Network information ----------------------\r\nNetwork summary:\r\n", 0),
              0u);
    EXPECT_NE(report.find(" ! Found a LINK-LOCAL network card."), std::string::npos);
    EXPECT_NE(report.find(" ! DNS Server may be unavailable or inaccessible.\r\n"), std::string::npos);
    EXPECT_NE(report.find(" ! No correctly setup network card was found.\r\n"), std::string::npos);
    EXPECT_NE(report.find(" " + std::string(100, '!') + "\r\n"), std::string::npos);
    EXPECT_NE(report.find(" ! Network problems where detected"), std::string::npos);
    EXPECT_EQ(report.find("function ok"), std::string::npos);
    EXPECT_NE(report.find("\tAdapter Addr:   0-1a-2b-c-d4-e5\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tAdapter index:  2 (0x2)\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tAdapter DNS:    None\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tIP Address:     169.254.3.4  \tmask: 255.255.0.0\r\n"), std::string::npos);
    // Every line feed is preceded by a carriage return.
    EXPECT_EQ(Count(report, "\n"), Count(report, "\r\n"));
}

TEST(NetworkReport, HealthyMachineWithTheSecurityKeyOnlyGetsThatLine)
{
    NetworkSnapshot snapshot = LinkLocalOnly();
    snapshot.adapters[0].addresses[0] = {"192.168.1.5", "255.255.255.0"};
    snapshot.nameServers = {"192.168.1.1"};
    snapshot.routes.push_back({"0.0.0.0", "0.0.0.0", "192.168.1.1", 2, 100, true});
    const std::string report = FormatNetworkReport(snapshot, true);
    EXPECT_NE(report.find(" ! Possible Zone Alarm installation found."), std::string::npos);
    EXPECT_NE(report.find(" * Network appears to function ok.\r\n\r\n"), std::string::npos);
    EXPECT_EQ(report.find(std::string(100, '!')), std::string::npos);
    EXPECT_NE(report.find("\tGateway:        192.168.1.1\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tAdapter DNS:    192.168.1.1\t\r\n"), std::string::npos);
}

TEST(NetworkReport, FailedReadsAddTheirLinesAndTheRestGoesOn)
{
    NetworkSnapshot snapshot;
    const std::string report = FormatNetworkReport(snapshot, false);
    EXPECT_NE(report.find(" * Call to GetAdaptersInfo failed.\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tGetIpForwardTable failed.\r\n"), std::string::npos);
    EXPECT_NE(report.find("Routing table:"), std::string::npos);
}

TEST(NetworkReport, ManyRoutesEndInTheTruncationLineWithinTheCapacity)
{
    NetworkSnapshot snapshot = LinkLocalOnly();
    for (int i = 0; i < 2000; ++i) {
        const std::string address = "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".0";
        snapshot.routes.push_back({address, "255.255.255.0", "0.0.0.0", 2, uint32_t(i), false});
    }
    const std::string report = FormatNetworkReport(snapshot, false);
    EXPECT_LE(report.size(), kReportCapacity);
    const std::string tail = " * Report truncated.\r\n";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_NE(report.find("Network summary:"), std::string::npos);
}

TEST(NetworkTraffic, FormatsAndJudgement)
{
    struct Case {
        uint32_t value;
        const char* text;
    } cases[] = {{0, "0 B"},           {999, "999 B"},       {1000, "1 KB"},          {999999, "999 KB"},
                 {1000000, "1 MB"},    {999999999, "999 MB"}, {1000000000, ""},       {4294967295u, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatTrafficValue(c.value), c.text) << c.value;
    EXPECT_EQ(FormatTrafficText(50000, 50001, 1000, 1000000000),
              "outgoing peak: 50 KB/s\t[OK]\nincoming peak: 50 KB/s\t[NOT OK]\noutgoing total: 1 KB\nincoming total: \n");
}

class NetworkTrafficBox : public LauncherTest::LauncherFixture {};

TEST_F(NetworkTrafficBox, AnswerShowsTheBoxAndAFailureEndsTheWaitWithout)
{
    qv::sorvanedll::ScriptedService service;
    qv::sorvanedll::SetServiceBackend(&service);
    {
        qv::sorvanedll::SorvaneSession session;
        ShowNetworkTraffic(false, session);
        EXPECT_EQ(service.GetCalls().size(), 0u);

        qv::sorvanedll::ServiceRecord answer;
        answer.values = {{"outgoingPeak", "999"}, {"incomingPeak", "60000"}, {"outgoingTotal", "5"}, {"incomingTotal", "7"}};
        service.Queue("GetNetworkTraffic", answer, 2);
        script.answers.push_back(Platform::Gui2d::BoxAnswer::Ok);
        ShowNetworkTraffic(true, session);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].caption, u"Network traffic");
        EXPECT_EQ(script.shown[0].text, u"outgoing peak: 999 B/s\t[OK]\nincoming peak: 60 KB/s\t[NOT OK]\n"
                                        u"outgoing total: 5 B\nincoming total: 7 B\n");

        service.QueueFailure("GetNetworkTraffic");
        ShowNetworkTraffic(true, session);
        EXPECT_EQ(script.shown.size(), 1u);
    }
    qv::sorvanedll::SetServiceBackend(nullptr);
}

uint32_t gTrafficClock = 0;
uint32_t AdvancingTrafficClock()
{
    return gTrafficClock += 1000;
}

TEST_F(NetworkTrafficBox, AnAnswerThatNeverComesEndsTheWaitAtTheBound)
{
    qv::sorvanedll::ScriptedService service;
    qv::sorvanedll::SetServiceBackend(&service);
    {
        qv::sorvanedll::SorvaneSession session;
        service.QueueFailure("GetNetworkTraffic", qv::sorvanedll::ScriptedService::kHeld);
        Platform::Gui2d::SetTickSource(&AdvancingTrafficClock);
        ShowNetworkTraffic(true, session);
        Platform::Gui2d::SetTickSource(&LauncherTest::ReadClock);
        EXPECT_GE(gTrafficClock, kNetstatWaitMilliseconds);
        EXPECT_LE(gTrafficClock, kNetstatWaitMilliseconds + 3000);
        EXPECT_TRUE(script.shown.empty());
    }
    qv::sorvanedll::SetServiceBackend(nullptr);
}

TEST(ModuleReport, ListsModulesInstallFolderAndBuildDate)
{
    const std::string text = FormatModuleReport({"/usr/lib/libc.so.6", "/opt/launcher"}, "/opt/norwend",
                                                "Mon Feb 22 13:23:26 2010");
    EXPECT_EQ(text, "\r\n\r\nloaded modules: \r\n/usr/lib/libc.so.6\r\n/opt/launcher\r\n\r\ninstall dir: "
                    "/opt/norwend\r\n\r\nlauncher build date: Mon Feb 22 13:23:26 2010\r\n");
    const std::string date = GetLauncherBuildDate();
    EXPECT_EQ(date.size(), 24u) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[13], ':');
}

} // namespace
