#pragma once
// What the launcher's start-up diagnostics read of the machine's network and of its
// own process: adapters with their addresses, the IPv4 routes, the name servers, the
// system's name and release, and the files mapped into the process.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::NetInfo {

struct AddressRecord {
    std::string address;  // dotted IPv4
    std::string mask;
};

struct AdapterRecord {
    std::string name;
    uint32_t index = 0;
    std::vector<uint8_t> physicalAddress;
    uint32_t mtu = 0;
    uint32_t flags = 0;            // the interface flags
    uint32_t hardwareType = 0;     // the link's hardware type number (1 ethernet, 772 loopback ...)
    std::string operState;         // "up", "down", "unknown", "dormant", "testing", "notpresent", "lowerlayerdown"
    bool wireless = false;
    std::vector<AddressRecord> addresses;
};

struct RouteRecord {
    std::string destination;  // dotted IPv4
    std::string mask;
    std::string nextHop;
    uint32_t interfaceIndex = 0;
    uint32_t metric = 0;
    bool gateway = false;
};

struct NetworkSnapshot {
    std::string osName;          // e.g. "Linux 6.1.0-13-amd64"
    bool adaptersRead = false;
    std::vector<AdapterRecord> adapters;
    bool routesRead = false;
    std::vector<RouteRecord> routes;
    std::vector<std::string> nameServers;
};

// Fills what it can; a part that cannot be read leaves its "read" flag false.
void ReadNetworkSnapshot(NetworkSnapshot& snapshot);

// The distinct paths of the files mapped into this process, in address order.
std::vector<std::string> ListMappedFiles();

} // namespace Platform::NetInfo
