// The interface table over injected interface lists, the adapter's local URLs, and the
// grouping and ordering of station contact info.
#include "ostrel/core/log.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/support.h"
#include "ostrel/transport/interfacetable.h"
#include "ostrel/transport/stationcontactinfo.h"
#include "ostrel/transport/transportadapter.h"
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

Platform::Net::InterfaceInfo Interface(const char* address, const char* mask, uint32_t flags, const char* name = "") {
    Platform::Net::InterfaceInfo info{};
    info.address = inet_addr(address);
    info.netmask = inet_addr(mask);
    info.flags = flags;
    std::snprintf(info.name, sizeof(info.name), "%s", name);
    return info;
}

struct InterfaceListScope {
    explicit InterfaceListScope(const std::vector<Platform::Net::InterfaceInfo>& list) {
        Platform::Net::SetInterfaceListForTest(list.data(), static_cast<int>(list.size()));
    }
    ~InterfaceListScope() { Platform::Net::SetInterfaceListForTest(nullptr, 0); }
};

std::string Text(void (InterfaceEntry::*get)(char*, uint32_t) const, const InterfaceEntry& entry) {
    char text[32];
    (entry.*get)(text, sizeof(text));
    return text;
}

std::vector<std::string> Urls(std::list<StationURL>& urls) {
    std::vector<std::string> out;
    for (StationURL& url : urls)
        out.push_back(url.GetAddress().CStr());
    return out;
}

} // namespace

TEST(InterfaceTable, LoadsNonLoopbackEntriesWithComputedBroadcast) {
    InterfaceListScope list({Interface("127.0.0.1", "255.0.0.0", 4, "lo"),
                             Interface("192.168.1.20", "255.255.255.0", 2, "eth0"),
                             Interface("0.0.0.0", "255.255.255.0", 2, "down"),
                             Interface("10.8.0.6", "255.255.255.252", 3, "tun0")});
    InterfaceTable table;
    ASSERT_TRUE(table.Load());
    ASSERT_EQ(table.GetCount(), 2u);
    const InterfaceEntry& ethernet = *table.GetEntry(0);
    EXPECT_EQ(Text(&InterfaceEntry::GetAddressText, ethernet), "192.168.1.20");
    EXPECT_EQ(Text(&InterfaceEntry::GetBroadcastAddressText, ethernet), "192.168.1.255");
    EXPECT_EQ(Text(&InterfaceEntry::GetSubnetMaskText, ethernet), "255.255.255.0");
    EXPECT_EQ(Text(&InterfaceEntry::GetNameText, ethernet), "eth0");
    EXPECT_EQ(Text(&InterfaceEntry::GetBroadcastAddressText, *table.GetEntry(1)), "10.8.0.7");
    EXPECT_EQ(table.GetEntry(2), nullptr);
    char tiny[4];
    ethernet.GetAddressText(tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "192");

    TraceLog::GetInstance()->AddFlags(TraceLog::TRACE_INIT);
    OstrelTest::Capture().Take();
    table.Trace(TraceLog::TRACE_INIT);
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_NE(lines[0].find("Interface Info:"), std::string::npos);
    EXPECT_NE(lines[1].find("\tName            : eth0"), std::string::npos);
    EXPECT_NE(lines[3].find("\tBroadcastAddress: 192.168.1.255"), std::string::npos);
    EXPECT_NE(lines[5].find("\tFlags           : BROADCAST "), std::string::npos);
    EXPECT_NE(lines[11].find("\tFlags           : POINT2POINTBROADCAST "), std::string::npos);
}

TEST(InterfaceTable, KeepsTheFirstTenOfMore) {
    std::vector<Platform::Net::InterfaceInfo> many;
    for (int i = 1; i <= 14; ++i)
        many.push_back(Interface(("10.0.0." + std::to_string(i)).c_str(), "255.0.0.0", 2));
    InterfaceListScope list(many);
    InterfaceTable table;
    ASSERT_TRUE(table.Load());
    ASSERT_EQ(table.GetCount(), InterfaceTable::kMaxEntries);
    EXPECT_EQ(Text(&InterfaceEntry::GetAddressText, *table.GetEntry(9)), "10.0.0.10");
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST(TransportAdapter, LocalURLsFromTheInterfaces) {
    TransportAdapter adapter;
    {
        InterfaceListScope list({Interface("127.0.0.1", "255.0.0.0", 4), Interface("192.168.1.20", "255.255.255.0", 2),
                                 Interface("10.1.2.3", "255.0.0.0", 2)});
        std::list<StationURL> urls;
        EXPECT_TRUE(adapter.GetLocalURLs(urls));
        EXPECT_EQ(Urls(urls), (std::vector<std::string>{"192.168.1.20", "10.1.2.3"}));
        EXPECT_EQ(std::string(urls.front().GetURL().CStr()).rfind("prudp:/", 0), 0u);
    }
    {
        // A loopback-only host has no interface the table keeps.
        InterfaceListScope list({Interface("127.0.0.1", "255.0.0.0", 4)});
        std::list<StationURL> urls;
        EXPECT_FALSE(adapter.GetLocalURLs(urls));
        EXPECT_TRUE(urls.empty());
    }
    EXPECT_TRUE(adapter.IsReady());
}

TEST(StationContactInfo, AddURLKeepsOneConnectionID) {
    StationContactInfo info;
    StationURL five("prudp:/address=1.1.1.1;QNCID=5");
    StationURL seven("prudp:/address=1.1.1.2;QNCID=7");
    StationURL none("prudp:/address=1.1.1.3");
    EXPECT_TRUE(info.AddURL(five));
    EXPECT_EQ(info.GetConnectionID(), 5u);
    EXPECT_FALSE(info.AddURL(seven));
    EXPECT_TRUE(info.AddURL(none));
    EXPECT_EQ(info.GetURLs().size(), 2u);
    TraceLog::GetInstance()->AddFlags(TraceLog::TRACE_INIT);
    OstrelTest::Capture().Take();
    info.Trace(TraceLog::TRACE_INIT);
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("StationContactInfo: ConnectionID = 5"), std::string::npos);
}

TEST(StationContactInfo, ContactListGroupsByQNCID) {
    std::list<StationURL> urls = {StationURL("prudp:/address=1.0.0.1;QNCID=3"), StationURL("prudp:/address=1.0.0.2;QNCID=4"),
                                  StationURL("prudp:/address=1.0.0.3;QNCID=3"), StationURL("prudp:/address=1.0.0.4")};
    std::list<StationContactRecord> records;
    BuildContactList(urls, records);
    ASSERT_EQ(records.size(), 3u);
    auto it = records.begin();
    EXPECT_EQ(it->info.GetConnectionID(), 3u);
    EXPECT_EQ(Urls(it->info.GetURLs()), (std::vector<std::string>{"1.0.0.1", "1.0.0.3"}));
    EXPECT_EQ(it->firstValue, 0xFFFFFFFFu);
    EXPECT_TRUE(it->selectedURL.GetAddress() == "" || it->selectedURL.GetAddress() == "0.0.0.0");
    ++it;
    EXPECT_EQ(it->info.GetConnectionID(), 4u);
    EXPECT_EQ(it->info.GetURLs().size(), 1u);
    ++it;
    EXPECT_EQ(it->info.GetConnectionID(), 0u);
    EXPECT_EQ(Urls(it->info.GetURLs()), (std::vector<std::string>{"1.0.0.4"}));
}

TEST(StationContactInfo, OrderingOfPrivateAndPublicTargets) {
    struct Case {
        const char* name;
        std::vector<const char*> target;
        std::vector<const char*> local;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"shares the public address",
         {"prudp:/address=192.168.0.5;type=1", "prudp:/address=80.1.1.1;type=3"},
         {"prudp:/address=80.1.1.1", "prudp:/address=192.168.0.9"},
         {"192.168.0.5", "80.1.1.1"}},
        {"public first in, private first out",
         {"prudp:/address=80.1.1.1;type=2", "prudp:/address=192.168.0.5"},
         {"prudp:/address=80.1.1.1"},
         {"192.168.0.5", "80.1.1.1"}},
        {"another public address", {"prudp:/address=192.168.0.5;type=1", "prudp:/address=80.1.1.1;type=3"},
         {"prudp:/address=81.2.2.2"}, {"80.1.1.1"}},
        {"no public URL", {"prudp:/address=192.168.0.5", "prudp:/address=10.0.0.1;type=1"},
         {"prudp:/address=81.2.2.2"}, {"192.168.0.5", "10.0.0.1"}},
    };
    TransportAdapter adapter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<StationURL> target;
        for (const char* text : c.target)
            target.emplace_back(text);
        std::list<StationURL> local;
        for (const char* text : c.local)
            local.emplace_back(text);
        adapter.SortAndFilterTargetURLs(local, target);
        EXPECT_EQ(Urls(target), c.expected);
    }
}
