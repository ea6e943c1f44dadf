#include "ostrel/transport/stationcontactinfo.h"

#include "ostrel/core/log.h"

namespace Ostrel {

StationContactInfo::StationContactInfo(std::list<StationURL>& urls) {
    for (StationURL& url : urls)
        AddURL(url);
}

bool StationContactInfo::AddURL(StationURL& url) {
    const uint32_t id = static_cast<uint32_t>(url.GetQNCID());
    if (id != 0) {
        if (m_connectionId != 0 && m_connectionId != id)
            return false;
        m_connectionId = id;
    }
    m_urls.push_back(url);
    return true;
}

void StationContactInfo::Trace(uint32_t mask) {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(mask))
        return;
    trace->Print("StationContactInfo: ConnectionID = %u", m_connectionId);
    TraceLog::IndentScope indent(2);
    for (StationURL& url : m_urls)
        url.Trace(mask);
}

void StationContactInfo::OrderTargetURLs(std::list<StationURL>& targetURLs, std::list<StationURL>& localURLs) {
    std::list<StationURL> publicURLs;
    std::list<StationURL> privateURLs;
    for (StationURL& url : targetURLs)
        ((url.GetStationType() & kPublicBit) != 0 ? publicURLs : privateURLs).push_back(url);
    if (publicURLs.empty())
        return;
    bool sharing = false;
    for (StationURL& target : publicURLs) {
        const String address = target.GetAddress();
        for (StationURL& local : localURLs)
            if (local.GetAddress() == address) {
                sharing = true;
                break;
            }
        if (sharing)
            break;
    }
    if (sharing) {
        privateURLs.splice(privateURLs.end(), publicURLs);
        targetURLs.swap(privateURLs);
    } else {
        targetURLs.swap(publicURLs);
    }
}

void BuildContactList(std::list<StationURL>& urls, std::list<StationContactRecord>& out) {
    for (StationURL& url : urls) {
        const uint32_t id = static_cast<uint32_t>(url.GetQNCID());
        StationContactRecord* record = nullptr;
        for (StationContactRecord& candidate : out)
            if (candidate.info.GetConnectionID() == id) {
                record = &candidate;
                break;
            }
        if (record == nullptr) {
            out.emplace_back();
            record = &out.back();
        }
        record->info.AddURL(url);
    }
}

} // namespace Ostrel
