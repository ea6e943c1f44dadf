// The network facade, the stream types and their settings table, and the bundling window.
#include "ostrel/core/core.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/pseudoglobalvariable.h"
#include "ostrel/core/streambundling.h"
#include "ostrel/support.h"
#include "ostrel/transport/network.h"
#include "ostrel/transport/rc4encryption.h"
#include "ostrel/transport/stream.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/transportadapter.h"
#include "ostrel/transport/zlibcompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

class NetworkSettingsScope {
public:
    NetworkSettingsScope() {
        for (int32_t t = 0; t < 16; ++t)
            m_saved.push_back(GetStreamSettings(t));
    }
    ~NetworkSettingsScope() {
        for (int32_t t = 0; t < 16; ++t)
            GetStreamSettings(t) = m_saved[static_cast<size_t>(t)];
        Network::SetCompressionAlgorithm(Network::kZLib);
        Network::EnableRC4();
    }

private:
    std::vector<StreamSettings> m_saved;
};

bool HasNetworkLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

TEST(StreamSettings, Defaults) {
    const StreamSettings settings;
    EXPECT_EQ(settings.GetChecksumSeed(), 0);
    EXPECT_EQ(settings.GetCompressionAlgorithm(), nullptr);
    EXPECT_EQ(settings.GetEncryptionAlgorithm(), nullptr);
    EXPECT_FALSE(settings.IsBundlingEnabled());
    EXPECT_EQ(settings.GetMaxTransmissions(), 20);
    EXPECT_EQ(settings.GetKeepAlivePeriod(), 1000);
    EXPECT_EQ(settings.GetMaxSilence(), 5000);
    EXPECT_EQ(settings.GetWindowSize(), 8);
    EXPECT_FLOAT_EQ(settings.GetRetransmitMultiplier(), 1.25f);
    EXPECT_FLOAT_EQ(settings.GetLateRetransmitMultiplier(), 1.0f);
    EXPECT_EQ(settings.GetRetransmitMultiplierSwitch(), 50);
    EXPECT_EQ(settings.GetInitialRtt(), 250);
    EXPECT_EQ(settings.GetRttSampleLimit(), 50);
    EXPECT_TRUE(settings.GetKeepAliveEnabled());
    EXPECT_FALSE(settings.GetTracePackets());
}

TEST(StreamSettings, SettersAnswerSuccess) {
    StreamSettings settings;
    EXPECT_EQ(settings.SetMaxSilence(60000), 0x00010001u);
    EXPECT_EQ(settings.SetKeepAlivePeriod(10000), 0x00010001u);
    EXPECT_EQ(settings.SetWindowSize(-1), 0x00010001u);  // not validated
    EXPECT_EQ(settings.GetMaxSilence(), 60000);
    EXPECT_EQ(settings.GetKeepAlivePeriod(), 10000);
    EXPECT_EQ(settings.GetWindowSize(), -1);
}

TEST(StreamSettings, ChecksumSeeds) {
    struct Case {
        const char* key;
        uint8_t seed;
    };
    const Case cases[] = {{"abc", 0x26}, {"", 0}, {"\xE9", 0xE9}, {"zzz", static_cast<uint8_t>(3 * 'z')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        StreamSettings settings;
        settings.SetChecksumSeedFromKey(c.key);
        EXPECT_EQ(settings.GetChecksumSeed(), c.seed);
    }
    StreamSettings settings;
    settings.SetChecksumSeedFromNumber(0x01020304);
    EXPECT_EQ(settings.GetChecksumSeed(), 10);
    settings.SetChecksumSeedFromNumber(0xFFFFFFFF);
    EXPECT_EQ(settings.GetChecksumSeed(), static_cast<uint8_t>(4 * 0xFF));
}

TEST(StreamSettings, TypeNames) {
    const char* expected[] = {"Unknown!", "DO", "QN", "QNSec", "SBMGMT", "NAT", "SessionDiscovery", "NATEcho",
                              "Routing", "Unknown!"};
    for (int32_t type = 0; type <= 9; ++type)
        EXPECT_STREQ(GetStreamTypeName(type), expected[type]);
    EXPECT_STREQ(GetStreamTypeName(-1), "Unknown!");
}

TEST(StreamSettings, TypesAboveEightAreLoggedAndNeverReadPastTheTable) {
    NetworkSettingsScope scope;
    GetStreamSettings(9).SetMaxSilence(1234);
    OstrelTest::Capture().Take();
    EXPECT_EQ(GetStreamSettings(9).GetMaxSilence(), 1234);  // entry 9 exists as storage
    EXPECT_TRUE(HasNetworkLine(OstrelTest::Capture().Take(), "Invalid stream type provided to Stream::Stream."));
    for (int32_t type : {16, 255, -1}) {
        SCOPED_TRACE(type);
        StreamSettings& answer = GetStreamSettings(type);
        EXPECT_TRUE(HasNetworkLine(OstrelTest::Capture().Take(), "Invalid stream type provided to Stream::Stream."));
        EXPECT_EQ(answer.GetMaxSilence(), 5000);
        EXPECT_EQ(answer.GetEncryptionAlgorithm(), nullptr);
        answer.SetMaxSilence(1);  // writes a spare record, not a neighbour
        EXPECT_EQ(GetStreamSettings(type).GetMaxSilence(), 5000);
    }
    OstrelTest::Capture().Take();
    GetStreamSettings(8);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
}

TEST(StreamSettings, EachInstanceHasItsOwnCopy) {
    NetworkSettingsScope scope;
    Instances::InitializeInstances(2);
    PseudoGlobalVariableList::SetInstanceCount(2);
    EXPECT_EQ(Instances::CreateInstance(), 1u);
    GetStreamSettings(3).SetMaxSilence(60000);
    EXPECT_EQ(GetStreamSettings(3, 0).GetMaxSilence(), 60000);
    EXPECT_EQ(GetStreamSettings(3, 1).GetMaxSilence(), 5000);
    GetStreamSettings(3, 1).SetKeepAlivePeriod(7);
    EXPECT_EQ(GetStreamSettings(3).GetKeepAlivePeriod(), 1000);
    PseudoGlobalVariableList::ReleaseAllCopies();
    Instances::ReleaseInstances();
}

TEST(Stream, TypeAboveEightIsKeptButLoggedFatal) {
    struct Probe : Stream {
        explicit Probe(int32_t type) : Stream(type) {}
        bool DeliverPacket(uint16_t, uint8_t, Packet*) override { return false; }
        void Service() override {}
    };
    OstrelTest::Capture().Take();
    Probe valid(8);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    Probe invalid(12);
    EXPECT_EQ(invalid.GetStreamType(), 12);
    EXPECT_TRUE(HasNetworkLine(OstrelTest::Capture().Take(),
                               "Invalid stream type provided to Stream::Stream, oStreamType=12"));
}

TEST(Network, FirstCreationInstallsTheEnginesOnQNAndQNSec) {
    NetworkSettingsScope scope;
    ASSERT_EQ(Network::GetNetwork(), nullptr);
    Network* network = Network::CreateNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(Network::GetNetwork(), network);
    EXPECT_EQ(TransportAdapter::GetTransportAdapter(), TransportAdapter::GetBuiltInAdapter());
    ZLibCompression* zlib = network->GetCompressionEngine();
    ASSERT_NE(zlib, nullptr);
    for (int32_t type = 1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const bool engines = type == 2 || type == 3;
        EXPECT_EQ(GetStreamSettings(type).GetCompressionAlgorithm(), engines ? zlib : nullptr);
        EXPECT_EQ(GetStreamSettings(type).GetEncryptionAlgorithm(), engines ? &network->GetRC4Engine() : nullptr);
    }
    // A second creation is one more reference on the same Network.
    EXPECT_EQ(Network::CreateNetwork(), network);
    Network::ReleaseNetwork();
    EXPECT_EQ(Network::GetNetwork(), network);
    Network::DisableRC4();
    EXPECT_EQ(GetStreamSettings(2).GetEncryptionAlgorithm(), nullptr);
    EXPECT_EQ(GetStreamSettings(3).GetEncryptionAlgorithm(), nullptr);
    EXPECT_EQ(GetStreamSettings(3).GetCompressionAlgorithm(), zlib);
    Network::EnableRC4();
    EXPECT_EQ(GetStreamSettings(2).GetEncryptionAlgorithm(), &network->GetRC4Engine());
    Network::ReleaseNetwork();
    EXPECT_EQ(Network::GetNetwork(), nullptr);
    EXPECT_EQ(Core::GetCore(), nullptr);
    // No dangling engines are left in the table.
    EXPECT_EQ(GetStreamSettings(2).GetCompressionAlgorithm(), nullptr);
    EXPECT_EQ(GetStreamSettings(3).GetEncryptionAlgorithm(), nullptr);
}

TEST(Network, CompressionChoices) {
    NetworkSettingsScope scope;
    TraceLog::GetInstance()->AddFlags(TraceLog::TRACE_INIT);
    Network* network = Network::CreateNetwork();
    OstrelTest::Capture().Take();
    Network::SetCompressionAlgorithm(Network::kNoCompression);
    EXPECT_EQ(network->GetCompressionEngine(), nullptr);
    EXPECT_EQ(GetStreamSettings(2).GetCompressionAlgorithm(), nullptr);
    EXPECT_TRUE(HasNetworkLine(OstrelTest::Capture().Take(), "Network: no compression engine used"));
    Network::SetCompressionAlgorithm(2);
    std::vector<std::string> lines = OstrelTest::Capture().Take();
    EXPECT_TRUE(HasNetworkLine(lines, "Not supported Network::ECompAlgo: 2"));
    EXPECT_TRUE(HasNetworkLine(lines, "E.g.: do you use LZoComp while this is not supported?"));
    EXPECT_EQ(GetStreamSettings(3).GetCompressionAlgorithm(), nullptr);
    Network::SetCompressionAlgorithm(Network::kZLib);
    EXPECT_NE(GetStreamSettings(3).GetCompressionAlgorithm(), nullptr);
    EXPECT_TRUE(HasNetworkLine(OstrelTest::Capture().Take(), "Network: set ZLib as compression engine"));
    Network::ReleaseNetwork();
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
}

TEST(Network, LocalURLList) {
    NetworkSettingsScope scope;
    Network* network = Network::CreateNetwork();
    network->AddLocalURL(StationURL("prudp:/address=10.0.0.1;port=1"));
    network->AddLocalURL(StationURL("prudp:/address=10.0.0.1;port=1"));
    network->AddLocalURL(StationURL("prudp:/address=10.0.0.2;port=1"));
    std::list<StationURL> urls = {StationURL("prudp:/address=1.1.1.1")};
    network->GetLocalURLs(urls);
    EXPECT_EQ(urls.size(), 2u);
    EXPECT_TRUE(network->RemoveLocalURL(StationURL("prudp:/address=10.0.0.1;port=1")));
    EXPECT_FALSE(network->RemoveLocalURL(StationURL("prudp:/address=10.0.0.1;port=1")));
    network->GetLocalURLs(urls);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls.front().GetAddress(), "10.0.0.2");
    // Forwarders answer false until the NAT traversal engine exists.
    StationURL url;
    EXPECT_FALSE(Network::GetPublicURL(1, &url));
    EXPECT_FALSE(Network::FetchPublicURL(nullptr, 3));
    Network::ReleaseNetwork();
}

TEST(StreamBundling, WindowMovesOncePeriodHasPassed) {
    OstrelTest::ScriptedTime clock(1000);
    OstrelTest::ScopedTimeProvider use(&clock);
    // The clock counts from its own origin: compare against the first reading.
    const uint64_t base = Time::Now().GetValue();
    StreamBundling zero;
    EXPECT_FALSE(zero.IsEnabled());
    zero.Enable(0);
    EXPECT_EQ(zero.GetWindowStart().GetValue() - base, 0u);
    clock.Advance(1);
    EXPECT_EQ(zero.GetWindowStart().GetValue() - base, 1u);

    StreamBundling hundred;
    hundred.Enable(100);
    clock.Advance(50);
    EXPECT_EQ(hundred.GetWindowStart().GetValue() - base, 1u);
    clock.Advance(50);
    EXPECT_EQ(hundred.GetWindowStart().GetValue() - base, 1u);
    clock.Advance(1);
    EXPECT_EQ(hundred.GetWindowStart().GetValue() - base, 102u);
    clock.Advance(10);
    hundred.Restart();
    EXPECT_EQ(hundred.GetWindowStart().GetValue() - base, 112u);
}
