#include "qv/httpproxy/httpproxyconfig.h"

#include <cstdlib>
#include <cstring>

#include "platform/net/net.h"
#include "qv/common/commandline.h"
#include "qv/common/logger.h"
#include "qv/common/mutex.h"
#include "qv/httpproxy/resolvercallback.h"
#include "qv/serverbox/resolver.h"

namespace qv::httpproxy {

using qv::common::LOG_DEBUG;
using qv::common::LOG_ERROR;
using qv::common::Str8;

namespace {

struct SatelliteHosts {
    qv::common::Mutex myMutex;
    Str8 myDevelopment;
    Str8 myAcceptance;
    Str8 myProduction;
};

SatelliteHosts* GetSatelliteHosts()
{
    static SatelliteHosts* hosts = new SatelliteHosts();
    return hosts;
}

const char* SystemEnvironment(const char* name)
{
    return std::getenv(name);
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// True when no_proxy names the host: "*", the host itself, or a domain it is inside.
bool Bypassed(const char* noProxy, const char* host)
{
    if (!noProxy)
        return false;
    size_t hostLength = strcspn(host, ":");
    const char* cursor = noProxy;
    while (*cursor) {
        cursor += strspn(cursor, ", \t");
        size_t length = strcspn(cursor, ", \t");
        const char* entry = cursor;
        cursor += length;
        size_t entryLength = strcspn(entry, ":, \t");  // an entry's port is not compared
        if (entryLength == 0)
            continue;
        if (entryLength == 1 && entry[0] == '*')
            return true;
        if (entry[0] == '.') {
            ++entry;
            --entryLength;
        }
        if (entryLength == 0 || entryLength > hostLength)
            continue;
        const char* tail = host + hostLength - entryLength;
        if (EqualNoCase(tail, entry, entryLength) && (tail == host || tail[-1] == '.'))
            return true;
    }
    return false;
}

} // namespace

HttpProxyConfig* HttpProxyConfig::GetInstance()
{
    static HttpProxyConfig* instance = new HttpProxyConfig(*qv::common::CommandLine::GetInstance());
    return instance;
}

HttpProxyConfig::HttpProxyConfig(const qv::common::CommandLine& commandLine)
{
    if (commandLine.HasSwitch("nohttpproxy")) {
        SetStaticProxy("");
    } else {
        const char* proxy = commandLine.GetSwitchValue("httpproxy");
        if (proxy && *proxy)
            SetStaticProxy(proxy);
    }
}

void HttpProxyConfig::SetStaticProxy(const char* proxy)
{
    if (!proxy || !*proxy) {
        myProxyAllowed = false;
        return;
    }
    myProxyAllowed = true;
    myUseStaticProxy = true;
    myStaticProxy = proxy;
}

void HttpProxyConfig::SetDirectTest(uint16_t port, uint32_t timeoutMilliseconds)
{
    myDirectPort = port;
    myDirectTimeout = timeoutMilliseconds;
}

bool HttpProxyConfig::GetProxyForHost(const char* host, Str8& proxy)
{
    if (!host)
        host = "";
    if (myUseStaticProxy) {
        QV_LOG(LOG_DEBUG, "Using static proxy %s", myStaticProxy.GetBuffer());
        proxy = myStaticProxy;
        return true;
    }
    if (!myProxyAllowed) {
        QV_LOG(LOG_DEBUG, "Wont use proxy (manually specified)");
        proxy = "";
        return false;
    }
    if (myAutodetect.load(std::memory_order_acquire)) {
        AutodetectProxy(host, proxy);
        return !proxy.IsEmpty();
    }

    QV_LOG(LOG_DEBUG, "Testing direct connection to %s", host);
    int error = 0;
    int socket = mySocketFactory ? mySocketFactory(&error) : Platform::Net::CreateTcpSocket(false, &error);
    if (socket < 0) {
        // A local shortage of descriptors says nothing about the network: no proxy for
        // this request, and auto-detection stays off.
        QV_LOG(LOG_ERROR, "Can't create a socket for the direct connection test to %s. Error=%d", host, error);
        proxy = "";
        return false;
    }
    ResolverCallback callback;
    qv::serverbox::Resolver* resolver = myResolver ? myResolver : qv::serverbox::Resolver::GetInstance();
    resolver->Resolve(host, &callback);
    callback.myEvent.Wait();
    if (!callback.myResolved) {
        QV_LOG(LOG_DEBUG, "Resolve did not result in an address for %s, bailing", host);
        Platform::Net::CloseSocket(socket);
        return false;
    }
    QV_LOG(LOG_DEBUG, "Successfully resolved %s", host);
    Platform::Net::ConnectResult connected =
        Platform::Net::ConnectWithTimeout(socket, callback.myAddress.myAddress, myDirectPort, myDirectTimeout, &error);
    Platform::Net::ShutdownBoth(socket);
    Platform::Net::CloseSocket(socket);
    if (connected == Platform::Net::ConnectResult::Connected) {
        QV_LOG(LOG_DEBUG, "Successfully created direct connection to %s", host);
        proxy = "";
        return false;
    }
    QV_LOG(LOG_DEBUG, "Direct connection to %s failed", host);
    myAutodetect.store(true, std::memory_order_release);
    AutodetectProxy(host, proxy);
    return !proxy.IsEmpty();
}

void HttpProxyConfig::AutodetectProxy(const char* host, Str8& proxy)
{
    if (!host)
        host = "";
    QV_LOG(LOG_DEBUG, "Autodetecting proxy settings for host %s", host);
    EnvironmentLookup lookup = myEnvironment ? myEnvironment : SystemEnvironment;
    const char* noProxy = lookup("no_proxy");
    if (!noProxy)
        noProxy = lookup("NO_PROXY");
    Str8 list;
    if (!Bypassed(noProxy, host)) {
        static const char* const kNames[][2] = {
            {"http_proxy", "HTTP_PROXY"}, {"https_proxy", "HTTPS_PROXY"}, {"all_proxy", "ALL_PROXY"}};
        for (const auto& names : kNames) {
            const char* value = lookup(names[0]);
            if (!value || !*value)
                value = lookup(names[1]);
            if (!value || !*value)
                continue;
            bool seen = false;
            const char* cursor = list.GetBuffer();
            while (*cursor && !seen) {
                size_t length = strcspn(cursor, ";");
                seen = length == strlen(value) && strncmp(cursor, value, length) == 0;
                cursor += length + (cursor[length] == ';');
            }
            if (seen)
                continue;
            if (!list.IsEmpty())
                list.Append(";");
            list.Append(value);
        }
    }
    proxy = list;
    if (list.IsEmpty())
        QV_LOG(LOG_DEBUG, "No proxy detected");
    else
        QV_LOG(LOG_DEBUG, "Autodetected proxy: %s", list.GetBuffer());
}

void HttpProxyConfig::SetSatelliteListHosts(const char* development, const char* acceptance, const char* production)
{
    SatelliteHosts* hosts = GetSatelliteHosts();
    qv::common::MutexLock lock(hosts->myMutex);
    hosts->myDevelopment = development ? development : "";
    hosts->myAcceptance = acceptance ? acceptance : "";
    hosts->myProduction = production ? production : "";
}

Str8 GetSatelliteListHost(const qv::common::CommandLine& commandLine)
{
    const char* value = commandLine.GetSwitchValue("satellite_list_url");
    if (value)
        return Str8(value);
    SatelliteHosts* hosts = GetSatelliteHosts();
    qv::common::MutexLock lock(hosts->myMutex);
    if (commandLine.HasSwitch("sorvanedev"))
        return hosts->myDevelopment;
    if (commandLine.HasSwitch("sorvaneuat"))
        return hosts->myAcceptance;
    Str8 production(hosts->myProduction);
    production.Append("/sorvane");
    return production;
}

Str8 GetSatelliteListHost()
{
    return GetSatelliteListHost(*qv::common::CommandLine::GetInstance());
}

} // namespace qv::httpproxy
