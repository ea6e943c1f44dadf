#include "platform/netinfo/netinfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace Platform::NetInfo {

namespace {

std::string NetInfoReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string NetInfoDotted(uint32_t networkOrder)
{
    in_addr a{};
    a.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

} // namespace

void ReadNetworkSnapshot(NetworkSnapshot& snapshot)
{
    utsname name{};
    if (uname(&name) == 0)
        snapshot.osName = std::string(name.sysname) + " " + name.release;

    std::map<std::string, AdapterRecord> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        snapshot.adaptersRead = true;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_name)
                continue;
            AdapterRecord& adapter = byName[entry->ifa_name];
            adapter.name = entry->ifa_name;
            adapter.flags = entry->ifa_flags;
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
                AddressRecord address;
                address.address = NetInfoDotted(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
                if (entry->ifa_netmask)
                    address.mask = NetInfoDotted(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
                adapter.addresses.push_back(address);
            }
        }
        freeifaddrs(list);
    }
    for (auto& [ifName, adapter] : byName) {
        const std::string base = "/sys/class/net/" + ifName + "/";
        adapter.index = if_nametoindex(ifName.c_str());
        adapter.mtu = uint32_t(std::strtoul(NetInfoReadLine(base + "mtu").c_str(), nullptr, 10));
        adapter.operState = NetInfoReadLine(base + "operstate");
        adapter.hardwareType = uint32_t(std::strtoul(NetInfoReadLine(base + "type").c_str(), nullptr, 10));
        struct stat info {};
        adapter.wireless = stat((base + "wireless").c_str(), &info) == 0;
        const std::string mac = NetInfoReadLine(base + "address");
        std::stringstream parts(mac);
        std::string part;
        while (std::getline(parts, part, ':')) {
            if (!part.empty())
                adapter.physicalAddress.push_back(uint8_t(std::strtoul(part.c_str(), nullptr, 16)));
        }
        snapshot.adapters.push_back(adapter);
    }
    std::sort(snapshot.adapters.begin(), snapshot.adapters.end(),
              [](const AdapterRecord& a, const AdapterRecord& b) { return a.index < b.index; });

    std::ifstream routes("/proc/net/route");
    if (routes) {
        snapshot.routesRead = true;
        std::string line;
        std::getline(routes, line);  // the heading
        while (std::getline(routes, line)) {
            char ifName[64] = {};
            unsigned destination = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0, mask = 0;
            if (std::sscanf(line.c_str(), "%63s %x %x %x %u %u %u %x", ifName, &destination, &gateway, &flags, &refs,
                            &use, &metric, &mask) != 8)
                continue;
            RouteRecord route;
            route.destination = NetInfoDotted(destination);
            route.mask = NetInfoDotted(mask);
            route.nextHop = NetInfoDotted(gateway);
            route.interfaceIndex = if_nametoindex(ifName);
            route.metric = metric;
            route.gateway = (flags & 0x2) != 0;
            snapshot.routes.push_back(route);
        }
    }

    std::ifstream resolv("/etc/resolv.conf");
    std::string line;
    while (std::getline(resolv, line)) {
        std::istringstream words(line);
        std::string keyword, server;
        if (words >> keyword >> server && keyword == "nameserver")
            snapshot.nameServers.push_back(server);
    }
}

std::vector<std::string> ListMappedFiles()
{
    std::vector<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find(" /");
        if (slash == std::string::npos)
            continue;
        std::string path = line.substr(slash + 1);
        if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    return files;
}

} // namespace Platform::NetInfo
