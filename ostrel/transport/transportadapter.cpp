#include "ostrel/transport/transportadapter.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/result.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/transport/interfacetable.h"
#include "ostrel/transport/socketdriver.h"
#include "ostrel/transport/stationcontactinfo.h"

#include <atomic>

namespace Ostrel {

namespace {

std::atomic<TransportAdapter*> g_currentAdapter{nullptr};

void AddInterfaceURL(const InterfaceEntry& entry, std::list<StationURL>& urls) {
    char address[16];
    entry.GetAddressText(address, sizeof(address));
    StationURL url("prudp:/");
    url.SetAddress(address);
    urls.push_back(url);
}

} // namespace

bool TransportAdapter::GetLocalURLs(std::list<StationURL>& urls) {
    InterfaceTable table;
    if (!table.Load() || table.GetCount() == 0)
        return false;
    bool added = false;
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        const InterfaceEntry* entry = table.GetEntry(i);
        if ((entry->GetFlags() & InterfaceEntry::kFlagLoopback) == 0) {
            AddInterfaceURL(*entry, urls);
            added = true;
        }
    }
    if (!added)
        AddInterfaceURL(*table.GetEntry(0), urls);
    return true;
}

void TransportAdapter::ResolveURL(CallContext* context, StationURL&) {
    if (context != nullptr)
        context->SetStateSuccess(Result(Result::kSuccess));
}

void TransportAdapter::SortAndFilterTargetURLs(const std::list<StationURL>& localURLs,
                                               std::list<StationURL>& targetURLs) {
    std::list<StationURL> local(localURLs);
    StationContactInfo::OrderTargetURLs(targetURLs, local);
}

bool TransportAdapter::SetTransportAdapter(TransportAdapter* adapter) {
    g_currentAdapter.store(adapter);
    if (adapter != nullptr) {
        if (SocketDriver* driver = adapter->GetSocketDriver())
            SocketDriver::SetCurrent(driver);
        adapter->Initialize();
    }
    return true;
}

TransportAdapter* TransportAdapter::GetTransportAdapter() { return g_currentAdapter.load(); }

TransportAdapter* TransportAdapter::GetBuiltInAdapter() {
    static TransportAdapter* builtIn = new ("TransportAdapter", __LINE__) TransportAdapter();
    return builtIn;
}

} // namespace Ostrel
