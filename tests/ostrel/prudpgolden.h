#pragma once
// Test support shared by the packet writer's and reader's tests: hand-checked PRUDP
// packets with the settings of their stream type and their outgoing dump line.
// Peer 127.0.0.1:3074, local UDP port 5000, packet signature AA BB CC DD throughout.

#include <cstdint>
#include <vector>

namespace OstrelTest {

struct GoldenPacket {
    const char* name;
    bool bundling;     // of the source stream type
    uint8_t seed;      // checksum seed of the source stream type
    uint8_t source;
    uint8_t destination;
    uint8_t type;
    uint8_t flags;     // as created (the writer adds 0x40 under bundling)
    uint8_t session;
    uint16_t sequence;
    uint32_t connectionSignature;
    uint8_t part;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> bytes;
    const char* dumpOut;
};

constexpr uint8_t kGoldenSignature[4] = {0xAA, 0xBB, 0xCC, 0xDD};
constexpr uint16_t kGoldenLocalPort = 5000;
constexpr uint16_t kGoldenPeerPort = 3074;
constexpr const char* kGoldenPeer = "127.0.0.1";

inline const std::vector<GoldenPacket>& GoldenPackets() {
    static const std::vector<GoldenPacket> packets = {
        {"DataPlain", false, 0, 0x1F, 0x1E, 2, 0x30, 7, 0x0102, 0, 0, {'a', 'b', 'c'},
         {0x1F, 0x1E, 0x32, 0x07, 0xAA, 0xBB, 0xCC, 0xDD, 0x02, 0x01, 0x00, 0x61, 0x62, 0x63, 0xAD},
         "(DO) (    7)(  258)(   32) DATA       (R W )  5000,15-> 127.0.0.1:3074,14"},
        {"DataBundled", true, 0, 0x1F, 0x1E, 2, 0x30, 7, 0x0102, 0, 0, {'a', 'b', 'c'},
         {0x1F, 0x1E, 0x72, 0x07, 0xAA, 0xBB, 0xCC, 0xDD, 0x02, 0x01, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63, 0xF2},
         "(DO) (    7)(  258)(   32) DATA       (R W )  5000,15-> 127.0.0.1:3074,14"},
        {"SynBundled", true, 0, 0x1F, 0x1E, 0, 0x00, 0, 0, 0x11223344, 0, {},
         {0x1F, 0x1E, 0x40, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x36},
         "(DO) (    0)(    0)(   29) SYN        (    )  5000,15-> 127.0.0.1:3074,14"},
        {"ConnectSeed", false, 0x26, 0x4F, 0x41, 1, 0x38, 1, 1, 0xCAFEBABE, 0, {'h', 'e', 'l', 'l', 'o'},
         {0x4F, 0x41, 0x39, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x00, 0xBE, 0xBA, 0xFE, 0xCA, 0x68, 0x65, 0x6C, 0x6C,
          0x6F, 0x57},
         "(SBMGMT) (    1)(    1)(   34) CONNECT    (RAW )  5000,15-> 127.0.0.1:3074,1"},
        {"Ping", false, 0, 0x1F, 0x1E, 4, 0x08, 2, 0x1234, 0, 0, {},
         {0x1F, 0x1E, 0x0C, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x34, 0x12, 0x9F},
         "(DO) (    2)( 4660)(   29) PING       ( A  )  5000,15-> 127.0.0.1:3074,14"},
        {"UserNat", false, 0, 0x5F, 0x51, 5, 0x00, 0, 0, 0, 0, {0x00, 0x01, 0x02, 0xFF},
         {0x5F, 0x51, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x00, 0x01, 0x02, 0xFF, 0xC7},
         "(NAT) (    0)(    0)(   33) USER       (    )  5000,15-> 127.0.0.1:3074,1"},
        {"Disconnect", false, 0, 0x1F, 0x1E, 3, 0x30, 3, 9, 0, 0, {},
         {0x1F, 0x1E, 0x33, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0x09, 0x00, 0x8A},
         "(DO) (    3)(    9)(   29) DISCONNECT (R W )  5000,15-> 127.0.0.1:3074,14"},
        {"RouteV", false, 0, 0x1F, 0x1E, 6, 0x80, 4, 5, 0, 0, {'x', 'y', 'z'},
         {0x1F, 0x1E, 0x86, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0x05, 0x00, 0x78, 0x79, 0x7A, 0x46},
         "(DO) (    4)(    5)(   32) ROUTE      (   V)  5000,15-> 127.0.0.1:3074,14"},
    };
    return packets;
}

} // namespace OstrelTest
