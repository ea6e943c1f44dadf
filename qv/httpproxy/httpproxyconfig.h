#pragma once
// Which HTTP proxy the launcher's own requests use, per host: a proxy fixed by the user,
// none at all, or, once a direct connection has failed, the proxy the environment names
// (http_proxy, https_proxy, all_proxy in either case, honouring no_proxy).

#include <atomic>
#include <cstdint>

#include "qv/common/str.h"

namespace qv::common {
class CommandLine;
}
namespace qv::serverbox {
class Resolver;
}

namespace qv::httpproxy {

class HttpProxyConfig {
public:
    static constexpr uint16_t kDirectTestPort = 80;
    static constexpr uint32_t kDirectTestTimeoutMilliseconds = 10000;

    // Created on first use from the process command line; never destroyed.
    static HttpProxyConfig* GetInstance();

    // Applies "nohttpproxy" and "httpproxy" of the command line.
    explicit HttpProxyConfig(const qv::common::CommandLine& commandLine);
    HttpProxyConfig(const HttpProxyConfig&) = delete;
    HttpProxyConfig& operator=(const HttpProxyConfig&) = delete;

    // Empty: no proxy at all; otherwise this proxy for every host. Call before requests run.
    void SetStaticProxy(const char* proxy);
    // True when a proxy is to be used; proxy then holds it (a list separated by ';').
    bool GetProxyForHost(const char* host, qv::common::Str8& proxy);
    // Sets proxy to the environment's proxies for the host, or empty.
    void AutodetectProxy(const char* host, qv::common::Str8& proxy);
    bool IsAutodetecting() const { return myAutodetect.load(std::memory_order_acquire); }

    // Test seams, set before requests run.
    using EnvironmentLookup = const char* (*)(const char* name);
    using SocketFactory = int (*)(int* error);  // returns -1 on failure
    void SetEnvironmentLookup(EnvironmentLookup lookup) { myEnvironment = lookup; }
    void SetDirectTest(uint16_t port, uint32_t timeoutMilliseconds);
    void SetResolver(qv::serverbox::Resolver* resolver) { myResolver = resolver; }
    void SetSocketFactory(SocketFactory factory) { mySocketFactory = factory; }

    // The satellite-list hosts are deployment settings (no scheme); the production one
    // gets "/sorvane" appended.
    static void SetSatelliteListHosts(const char* development, const char* acceptance, const char* production);

private:
    bool myUseStaticProxy = false;
    bool myProxyAllowed = true;
    qv::common::Str8 myStaticProxy;
    std::atomic<bool> myAutodetect{false};

    EnvironmentLookup myEnvironment = nullptr;
    qv::serverbox::Resolver* myResolver = nullptr;
    SocketFactory mySocketFactory = nullptr;
    uint16_t myDirectPort = kDirectTestPort;
    uint32_t myDirectTimeout = kDirectTestTimeoutMilliseconds;
};

// The satellite list's host: "satellite_list_url", else the development host with
// "sorvanedev", the acceptance host with "sorvaneuat", else the production location.
qv::common::Str8 GetSatelliteListHost(const qv::common::CommandLine& commandLine);
qv::common::Str8 GetSatelliteListHost();

} // namespace qv::httpproxy
