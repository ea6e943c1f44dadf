#pragma once
// HTTP GET over libcurl, one easy handle per request. The caller sees the raw header
// lines and the body bytes; redirects are never followed here, and only the proxy the
// caller names is used (the environment's proxy variables are never obeyed).

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Inet {

// Only http and https are accepted.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string pathAndQuery;
    uint16_t port = 0;       // the scheme's default when the URL names none
    bool portGiven = false;  // the URL names a port
};
bool CrackUrl(const char* url, UrlParts* parts);

class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    // One header line as received (terminator included); false stops the transfer.
    virtual bool OnHeaderLine(const char* line, size_t length) = 0;
    // Body bytes; false stops the transfer.
    virtual bool OnBody(const uint8_t* bytes, size_t count) = 0;
};

struct Request {
    const char* url = nullptr;
    const char* proxy = "";                // "" connects directly
    const char* extraHeaders = "";         // lines separated by '\n'
    const char* userAgent = "";
    const char* caFile = nullptr;          // null: the system CA store
    uint32_t connectTimeoutSeconds = 60;
    uint32_t lowSpeedSeconds = 30;         // less than 1 byte/s for this long ends the transfer
};

enum class Failure {
    None,
    Setup,       // no handle, or an option refused
    Connect,     // resolve, connect, TLS or send
    TimedOut,    // the low-speed limit or another time-out
    GotNothing,  // the peer closed before any answer
    BadReply,    // an answer that is not HTTP
    Receive,     // a read error
    Partial,     // the body ended short of its length or chunk end
    Stopped,     // a sink callback said stop
    Other,
};

Failure Get(const Request& request, ResponseSink& sink);

} // namespace Platform::Inet
