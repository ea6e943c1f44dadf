#include "ostrel/transport/inetaddress.h"

#include "ostrel/core/log.h"
#include "ostrel/transport/badevents.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Ostrel::BandwidthCounter;
using Ostrel::BandwidthCounterMap;
using Ostrel::InetAddress;

namespace {
bool FindsGameHost(const char* name, uint32_t* address) {
    if (std::strcmp(name, "game.example") != 0)
        return false;
    *address = 0xC0A80102;
    return true;
}
struct HookScope {
    explicit HookScope(InetAddress::LookupHook hook) : m_saved(InetAddress::GetLookupHook()) { InetAddress::SetLookupHook(hook); }
    ~HookScope() { InetAddress::SetLookupHook(m_saved); }
    InetAddress::LookupHook m_saved;
};
bool AnyLineHas(const std::vector<std::string>& lines, const char* text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(InetAddress, RecordLayoutAndByteOrder) {
    static_assert(sizeof(InetAddress) == 16);
    InetAddress address("10.0.0.1", 3074);
    uint8_t record[16];
    std::memcpy(record, &address, sizeof(record));
    const uint8_t expected[16] = {2, 0, 0x0C, 0x02, 10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, expected, 16), 0);
    EXPECT_EQ(address.GetAddress(), 0x0A000001u);
    EXPECT_EQ(address.GetPort(), 3074);
    EXPECT_STREQ(address.ToString().CStr(), "10.0.0.1:3074");
    char text[16];
    EXPECT_FALSE(address.GetAddressText(text, 15));
    EXPECT_TRUE(address.GetAddressText(text, 16));
    EXPECT_STREQ(text, "10.0.0.1");
    InetAddress loop;
    EXPECT_STREQ(loop.ToString().CStr(), "0.0.0.0:0");
    loop.SetLoopback();
    EXPECT_TRUE(loop.IsLoopback());
}

TEST(InetAddress, DottedTextAndLookups) {
    HookScope hook(&FindsGameHost);
    const bool hadBadEvents = Ostrel::GetBadEvents() != nullptr;
    if (!hadBadEvents)
        Ostrel::CreateBadEvents();
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
        bool lookedUp;
    };
    const Case cases[] = {
        {"255.255.255.255", true, 0xFFFFFFFF, false},
        {"10.0.0.1", true, 0x0A000001, false},
        {"192.168.1.254", true, 0xC0A801FE, false},
        {"game.example", true, 0xC0A80102, true},
        {"unknown.example", false, 0x01020304, true},
        {"256.0.0.1", false, 0x01020304, true},
        {"1.2.3", false, 0x01020304, true},
        {"1.2.3.4.5", false, 0x01020304, true},
        {"01.2.3.4", false, 0x01020304, true},
        {"", false, 0x01020304, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InetAddress address;
        address.SetAddress(0x01020304u);
        OstrelTest::Capture().Take();
        const uint32_t before = Ostrel::GetBadEventCount(Ostrel::BadEvents::kHostNameLookup);
        EXPECT_EQ(address.SetAddress(c.text), c.ok);
        EXPECT_EQ(address.GetAddress(), c.address);
        EXPECT_EQ(Ostrel::GetBadEventCount(Ostrel::BadEvents::kHostNameLookup) - before, c.lookedUp ? 1u : 0u);
        EXPECT_EQ(AnyLineHas(OstrelTest::Capture().Take(), "requires a lookup"), c.lookedUp);
    }
    if (!hadBadEvents)
        Ostrel::DestroyBadEvents();
}

TEST(InetAddress, OrderAndEquality) {
    InetAddress a("10.0.0.1", 1), b("10.0.0.1", 2), high("10.0.0.200", 1);
    EXPECT_TRUE(a.IsLess(b));
    EXPECT_FALSE(b.IsLess(a));
    EXPECT_TRUE(high.IsLess(a)); // the stored (network-order) address is read as a signed value
    EXPECT_TRUE(a.Equals(InetAddress("10.0.0.1", 1)));
    EXPECT_FALSE(a.Equals(b));
}

TEST(BandwidthCounter, StatisticsRegistryAndMap) {
    const uint32_t before = BandwidthCounter::GetNumberOfCounters();
    {
        BandwidthCounter counter("Test");
        EXPECT_EQ(BandwidthCounter::GetNumberOfCounters(), before + 1);
        OstrelTest::Capture().Take();
        counter.Log();
        EXPECT_TRUE(AnyLineHas(OstrelTest::Capture().Take(), "BandwidthCounter Test: Mn= 4294967295, Mx=0, T=0, Nb=0"));
        BandwidthCounter::LogAllBandwidthCounters(true);
        EXPECT_FALSE(AnyLineHas(OstrelTest::Capture().Take(), "BandwidthCounter Test:"));
        counter.Add(10);
        counter.Add(4);
        BandwidthCounter::LogAllBandwidthCounters(true);
        EXPECT_TRUE(AnyLineHas(OstrelTest::Capture().Take(), "BandwidthCounter Test: Mn= 4, Mx=10, T=14, Nb=2"));
        BandwidthCounter::ResetAllBandwidthCounters();
        EXPECT_EQ(counter.GetCount(), 0u);
        EXPECT_EQ(counter.GetMinimum(), 0xFFFFFFFFu);

        BandwidthCounterMap map("Protocol");
        Ostrel::BandwidthCounterPair* pair = map.GetCounters(10);
        EXPECT_EQ(map.GetCounters(10), pair);
        EXPECT_STREQ(pair->Incoming().GetName().CStr(), "Protocol 10/Incoming");
        EXPECT_STREQ(pair->Outgoing().GetName().CStr(), "Protocol 10/Outgoing");
        EXPECT_EQ(BandwidthCounter::GetNumberOfCounters(), before + 3);
    }
    EXPECT_EQ(BandwidthCounter::GetNumberOfCounters(), before);
}
