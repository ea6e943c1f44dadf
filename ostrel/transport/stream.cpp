#include "ostrel/transport/stream.h"

#include "ostrel/core/log.h"

namespace Ostrel {

Stream::Stream(int32_t streamType) : m_streamType(streamType) {
    if (static_cast<uint32_t>(streamType) > kHighestType && Log::GetLevel() <= Log::kFatal)
        Log::Print(Log::kFatal, "Invalid stream type provided to Stream::Stream, oStreamType=%d", streamType);
}

const char* GetStreamTypeName(int32_t streamType) {
    static const char* const kNames[] = {"DO", "QN", "QNSec", "SBMGMT", "NAT", "SessionDiscovery", "NATEcho",
                                         "Routing"};
    if (streamType < 1 || streamType > Stream::kHighestType)
        return "Unknown!";
    return kNames[streamType - 1];
}

} // namespace Ostrel
