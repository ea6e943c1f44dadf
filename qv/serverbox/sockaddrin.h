#pragma once
// An IPv4 socket address laid out as the system's 16-byte sockaddr_in: family, port
// and address in network byte order, eight bytes of padding.

#include <cstdint>

namespace qv::serverbox {

struct SockAddrIn {
    static constexpr uint16_t kFamilyInet = 2;  // AF_INET
    uint16_t myFamily = kFamilyInet;
    uint16_t myPort = 0;     // network byte order
    uint32_t myAddress = 0;  // network byte order
    uint8_t myZero[8] = {};

    // Equal when address and port are equal.
    bool operator==(const SockAddrIn& other) const { return myAddress == other.myAddress && myPort == other.myPort; }
};
static_assert(sizeof(SockAddrIn) == 16);

} // namespace qv::serverbox
