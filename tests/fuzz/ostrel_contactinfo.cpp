// Station URLs from outside (one per line; a line "--" ends the local station's URLs and
// starts the target's), grouped by connection id and ordered as before a connect.
#include "ostrel/core/stationurl.h"
#include "ostrel/transport/stationcontactinfo.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::list<Ostrel::StationURL> local;
    std::list<Ostrel::StationURL> target;
    std::list<Ostrel::StationURL>* into = &local;
    size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 64; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line == "--")
            into = &target;
        else
            into->emplace_back(line.c_str());
        start = end + 1;
    }
    const size_t count = target.size();
    std::list<Ostrel::StationContactRecord> records;
    Ostrel::BuildContactList(target, records);
    size_t grouped = 0;
    for (Ostrel::StationContactRecord& record : records)
        grouped += record.info.GetURLs().size();
    if (grouped != count)
        __builtin_trap();
    Ostrel::StationContactInfo::OrderTargetURLs(target, local);
    if (target.size() > count)
        __builtin_trap();
    return 0;
}
