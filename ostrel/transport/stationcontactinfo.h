#pragma once
// A station's URLs grouped by their connection id (QNCID), and the ordering of a target
// station's URLs against the local station's before connecting.

#include "ostrel/core/stationurl.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class StationContactInfo {
public:
    // The station type bit of a public address.
    static constexpr int32_t kPublicBit = 2;

    StationContactInfo() = default;
    explicit StationContactInfo(std::list<StationURL>& urls);

    // False (nothing added) when the URL's QNCID differs from the record's id.
    bool AddURL(StationURL& url);
    uint32_t GetConnectionID() const { return m_connectionId; }
    std::list<StationURL>& GetURLs() { return m_urls; }
    void Trace(uint32_t mask);

    // The target's list becomes its private URLs then its public ones when one public
    // address is also a local address, else its public URLs alone; unchanged without public URLs.
    static void OrderTargetURLs(std::list<StationURL>& targetURLs, std::list<StationURL>& localURLs);

private:
    uint32_t m_connectionId = 0;
    std::list<StationURL> m_urls;
};

// One element of the connection code's contact list.
struct StationContactRecord {
    StationContactInfo info;
    StationURL selectedURL;
    uint32_t firstValue = 0xFFFFFFFF;
    uint32_t secondValue = 0;
};

// Groups the URLs by QNCID (0 when absent) in order of first appearance.
void BuildContactList(std::list<StationURL>& urls, std::list<StationContactRecord>& out);

} // namespace Ostrel
