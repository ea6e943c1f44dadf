#include "qv/launcher/diagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/windowmanager.h"
#include "platform/registry/registry.h"
#include "qv/common/commandline.h"
#include "qv/launcher/launcherentry.h"

namespace qv::launcher {

using qv::common::Str8;
using Platform::NetInfo::AdapterRecord;
using Platform::NetInfo::NetworkSnapshot;
using Platform::NetInfo::RouteRecord;

namespace {

constexpr const char kTruncatedLineCrLf[] = " * Report truncated.\r\n";
constexpr uint32_t kTrafficJudgeLimit = 50000;

// Cuts text after its last whole line that leaves room for the truncation line.
void CapReport(std::string& text, const char* truncated)
{
    if (text.size() <= kReportCapacity)
        return;
    const size_t room = kReportCapacity - std::strlen(truncated);
    const size_t lastLineEnd = text.rfind('\n', room - 1);
    text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    text += truncated;
}

void AppendReport(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendReport(std::string& text, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n > 0)
        text.append(line, std::min<size_t>(size_t(n), sizeof(line) - 1));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsUsableAddress(const std::string& address)
{
    return !StartsWith(address, "169.254.") && !StartsWith(address, "0.0.");
}

// The hardware types of the link layer and the interface-table types they stand for.
const char* AdapterTypeName(uint32_t hardwareType)
{
    switch (hardwareType) {
    case 1: return "ETHERNET";
    case 6: return "TOKENRING";
    case 774: return "FDDI";
    case 512: return "PPP";
    case 772: return "LOOPBACK";
    case 256: return "SLIP";
    default: return "Unknown";
    }
}

uint32_t InterfaceTypeNumber(const AdapterRecord& adapter)
{
    if (adapter.wireless)
        return 71;
    switch (adapter.hardwareType) {
    case 1: return 6;
    case 6: return 9;
    case 19: return 37;
    case 24: return 144;
    case 256: return 28;
    case 512: return 23;
    case 768:
    case 776:
    case 65534: return 131;
    case 772: return 24;
    case 774: return 15;
    default: return 1;
    }
}

// Only the types a link can map to above are ever printed.
const char* InterfaceTypeName(uint32_t type)
{
    switch (type) {
    case 1: return "IF_TYPE_OTHER";
    case 6: return "IF_TYPE_ETHERNET_CSMACD";
    case 9: return "IF_TYPE_ISO88025_TOKENRING";
    case 15: return "IF_TYPE_FDDI";
    case 23: return "IF_TYPE_PPP";
    case 24: return "IF_TYPE_SOFTWARE_LOOPBACK";
    case 28: return "IF_TYPE_SLIP";
    case 37: return "IF_TYPE_ATM";
    case 71: return "IF_TYPE_IEEE80211";
    case 131: return "IF_TYPE_TUNNEL";
    case 144: return "IF_TYPE_IEEE1394";
    default: return "UNKNOWN";
    }
}

const char* OperStatusName(const std::string& state)
{
    if (state == "up")
        return "IfOperStatusUp";
    if (state == "down")
        return "IfOperStatusDown";
    if (state == "testing")
        return "IfOperStatusTesting";
    if (state == "unknown")
        return "IfOperStatusUnknown";
    if (state == "dormant")
        return "IfOperStatusDormant";
    if (state == "notpresent")
        return "IfOperStatusNotPresent";
    if (state == "lowerlayerdown")
        return "IfOperStatusLowerLayerDown";
    return "UNKNOWN";
}

uint32_t DottedValue(const std::string& dotted)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

} // namespace

std::string FormatNetworkReport(const NetworkSnapshot& snapshot, bool zoneAlarm)
{
    std::string details;
    AppendReport(details, "Operating system:    %s\n", snapshot.osName.empty() ? "Linux" : snapshot.osName.c_str());

    bool linkLocal = false;
    bool goodCard = false;
    bool goodDns = false;
    for (const std::string& server : snapshot.nameServers)
        goodDns = goodDns || IsUsableAddress(server);

    if (!snapshot.adaptersRead) {
        details += " * Call to GetAdaptersInfo failed.\n";
    } else {
        std::string dns;
        for (const std::string& server : snapshot.nameServers)
            dns += server + "\t";
        if (dns.empty())
            dns = "None";
        for (const AdapterRecord& adapter : snapshot.adapters) {
            std::string physical;
            for (size_t i = 0; i < adapter.physicalAddress.size(); ++i) {
                char part[8];
                std::snprintf(part, sizeof(part), i ? "-%x" : "%x", unsigned(adapter.physicalAddress[i]));
                physical += part;
            }
            AppendReport(details,
                         "\nAdapter name:   %s\n\tAdapter index:  %u (0x%x)\n\tAdapter id:     %s\n\tAdapter Desc:   "
                         "%s\n\tAdapter medium: %s\n\tAdapter Flags:  %u\n\tAdapter MTU:    %u\n\tAdapter type:   "
                         "%s\n\tAdapter IfType: %s\n\tAdapter Status: %s\n\tAdapter Addr:   %s\n\tAdapter DNS:    %s\n",
                         adapter.name.c_str(), adapter.index, adapter.index, adapter.name.c_str(),
                         adapter.name.c_str(), adapter.wireless ? "WirelessLan" : "unknown", adapter.flags,
                         adapter.mtu, AdapterTypeName(adapter.hardwareType),
                         InterfaceTypeName(InterfaceTypeNumber(adapter)), OperStatusName(adapter.operState),
                         physical.c_str(), dns.c_str());
            const bool up = adapter.operState == "up";
            for (const auto& address : adapter.addresses) {
                AppendReport(details, "\tIP Address:     %s  \tmask: %s\n", address.address.c_str(),
                             address.mask.c_str());
                linkLocal = linkLocal || StartsWith(address.address, "169.254.");
                goodCard = goodCard || (up && IsUsableAddress(address.address));
            }
            for (const RouteRecord& route : snapshot.routes) {
                if (route.gateway && route.interfaceIndex == adapter.index && route.destination == "0.0.0.0")
                    AppendReport(details, "\tGateway:        %s\n", route.nextHop.c_str());
            }
            details += "\tDHCP Enabled:   No";
            details += "\tHave Wins:      No\n";
        }
    }

    details += "\nRouting table:\n";
    const std::string heading = "    Destination           Netmask           Nexthop  Interface    Metric       "
                                "          Proto          Type        Age\n";
    details += heading;
    details += std::string(heading.size() - 1, '-') + "\n";
    if (!snapshot.routesRead) {
        details += "\tGetIpForwardTable failed.\n";
    } else {
        std::vector<RouteRecord> routes = snapshot.routes;
        std::stable_sort(routes.begin(), routes.end(), [](const RouteRecord& a, const RouteRecord& b) {
            return DottedValue(a.destination) < DottedValue(b.destination);
        });
        for (const RouteRecord& route : routes) {
            AppendReport(details, "%15s   %15s   %15s   %8u  %8u  %20s  %12s  %8us\n", route.destination.c_str(),
                         route.mask.c_str(), route.nextHop.c_str(), route.interfaceIndex, route.metric,
                         route.gateway ? "PROTO_IP_NETMGMT" : "PROTO_IP_LOCAL",
                         route.gateway ? "REMOTE_ROUTE" : "LOCAL_ROUTE", 0u);
            if (details.size() > kReportCapacity)
                break;
        }
    }
    CapReport(details, kTruncatedLine);

    std::string summary = "Network summary:\n";
    bool problem = false;
    if (linkLocal) {
        summary += " ! Found a LINK-LOCAL network card. You may have connection and/or DHCP errors.\n";
        problem = true;
    }
    if (!goodDns) {
        summary += " ! DNS Server may be unavailable or inaccessible.\n";
        problem = true;
    }
    if (!goodCard) {
        summary += " ! No correctly setup network card was found.\n";
        problem = true;
    }
    if (zoneAlarm)
        summary += " ! Possible Zone Alarm installation found. Older versions of Zone Alarm may cause connection "
                   "errors. Please consider upgrading to the latest version of Zone Alarm if you have problems "
                   "connecting to the Norwend servers.\n";
    if (problem) {
        const std::string bang = " " + std::string(100, '!') + "\n";
        summary += "\n" + bang;
        summary += " ! Network problems where detected - you may experience problems connecting to the Norwend "
                   "servers. !\n";
        summary += " ! There is no general solution to the problem(s) listed above.                                 "
                   "    !\n";
        summary += " ! Please contact your internet service provider for help.                                      "
                   "    !\n";
        summary += bang + "\n";
    } else {
        summary += " * Network appears to function ok.\n\n";
    }

    std::string whole = "\n--------------------- Network information ----------------------\n" + summary + details;
    std::string crlf;
    crlf.reserve(whole.size() + whole.size() / 8);
    for (char c : whole) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    CapReport(crlf, kTruncatedLineCrLf);
    return crlf;
}

Str8 BuildNetworkReport()
{
    NetworkSnapshot snapshot;
    Platform::NetInfo::ReadNetworkSnapshot(snapshot);
    Platform::Registry::Key key = nullptr;
    const bool zoneAlarm = Platform::Registry::OpenKey(Platform::Registry::Root::LocalMachine,
                                                       "SOFTWARE\\Zone Labs\\ZoneAlarm", &key) ==
                           Platform::Registry::kSuccess;
    if (key)
        Platform::Registry::CloseKey(key);
    return Str8(FormatNetworkReport(snapshot, zoneAlarm).c_str());
}

std::string GetLauncherBuildDate()
{
    // The compiler's stamp honours SOURCE_DATE_EPOCH.
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;  // "Feb 22 2010"
    const char* time = __TIME__;  // "13:23:26"
    std::tm stamp{};
    const char* month = std::strstr(kMonths, std::string(date, 3).c_str());
    stamp.tm_mon = month ? int(month - kMonths) / 3 : 0;
    stamp.tm_mday = std::atoi(date + 4);
    stamp.tm_year = std::atoi(date + 7) - 1900;
    stamp.tm_hour = std::atoi(time);
    stamp.tm_min = std::atoi(time + 3);
    stamp.tm_sec = std::atoi(time + 6);
    const std::time_t seconds = timegm(&stamp);
    std::tm normal{};
    gmtime_r(&seconds, &normal);
    char text[64];
    std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &normal);
    return text;
}

std::string FormatModuleReport(const std::vector<std::string>& modules, const char* installDir,
                               const char* buildDate)
{
    std::string text = "\r\n\r\nloaded modules: \r\n";
    for (const std::string& module : modules) {
        if (text.size() + module.size() + 2 > kReportCapacity / 2)
            break;
        text += module.substr(0, 1023) + "\r\n";
    }
    text += "\r\n";
    text += std::string("install dir: ") + (installDir ? installDir : "") + "\r\n\r\n";
    text += std::string("launcher build date: ") + (buildDate ? buildDate : "") + "\r\n";
    return text;
}

void BuildModuleReport(Str8& text)
{
    Str8 installDir;
    ReadInstallDir(installDir);
    text.Append(FormatModuleReport(Platform::NetInfo::ListMappedFiles(), installDir.GetBuffer(),
                                   GetLauncherBuildDate().c_str())
                    .c_str());
}

std::string FormatTrafficValue(uint32_t value)
{
    char text[32] = {};
    if (value < 1000)
        std::snprintf(text, sizeof(text), "%u B", value);
    else if (value < 1000000)
        std::snprintf(text, sizeof(text), "%u KB", value / 1000);
    else if (value < 1000000000)
        std::snprintf(text, sizeof(text), "%u MB", value / 1000000);
    return text;
}

std::string FormatTrafficText(uint32_t outgoingPeak, uint32_t incomingPeak, uint32_t outgoingTotal,
                              uint32_t incomingTotal)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "outgoing peak: %s/s\t[%s]\nincoming peak: %s/s\t[%s]\noutgoing total: %s\nincoming total: %s\n",
                  FormatTrafficValue(outgoingPeak).c_str(), outgoingPeak <= kTrafficJudgeLimit ? "OK" : "NOT OK",
                  FormatTrafficValue(incomingPeak).c_str(), incomingPeak <= kTrafficJudgeLimit ? "OK" : "NOT OK",
                  FormatTrafficValue(outgoingTotal).c_str(), FormatTrafficValue(incomingTotal).c_str());
    return text;
}

void NetstatListener::OnNetworkTraffic(uint32_t, uint32_t outgoingPeak, uint32_t incomingPeak,
                                       uint32_t outgoingTotal, uint32_t incomingTotal)
{
    const std::string text = FormatTrafficText(outgoingPeak, incomingPeak, outgoingTotal, incomingTotal);
    Platform::Gui2d::ShowMessageBox(Platform::Gui2d::GetActiveWindow(), text.c_str(), "Network traffic",
                                    Platform::Gui2d::BoxFlag::IconInformation);
    myDone = true;
}

void NetstatListener::OnRequestFailed(uint32_t)
{
    myDone = true;
}

void ShowNetworkTraffic()
{
    ShowNetworkTraffic(qv::common::CommandLine::GetInstance()->HasSwitch("sorvanenetstat"), *GetSession());
}

void ShowNetworkTraffic(bool netstat, qv::sorvanedll::SorvaneSession& session)
{
    if (!netstat)
        return;
    NetstatListener listener;
    session.GetNetworkTraffic(1, &listener);
    const uint32_t start = Platform::Gui2d::GetTickCount();
    while (!listener.IsDone()) {
        session.Update();
        if (listener.IsDone() || Platform::Gui2d::GetTickCount() - start >= kNetstatWaitMilliseconds)
            break;
        Platform::Gui2d::Sleep(100);
    }
}

} // namespace qv::launcher
