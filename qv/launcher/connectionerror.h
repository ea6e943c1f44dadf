#pragma once
// The message the pages show when an online request cannot reach the service.

#include <cstdint>

#include "qv/common/str.h"

namespace qv::launcher {

// What the message needs of the holder of the online API proxy.
class IProxySource {
public:
    virtual ~IProxySource() = default;
    // True with the proxy text when an HTTP proxy is used for host:port.
    virtual bool GetProxyIfNeeded(const char* host, uint16_t port, qv::common::Str8& proxy) = 0;
};

// The localized "could not connect" text, naming the proxy when one was tried; shown
// in an information box over the active window. source and host may be null.
void ShowConnectionError(IProxySource* source, const char* host);
class LocalizationParser;

// The text alone, from the process's texts or the given ones.
qv::common::Str16 ConnectionErrorText(IProxySource* source, const char* host);
qv::common::Str16 ConnectionErrorText(IProxySource* source, const char* host, LocalizationParser& texts);

} // namespace qv::launcher
