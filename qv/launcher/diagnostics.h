#pragma once
// Start-up diagnostics: the network report written to the log at every start, the
// module report of the "sorvanedllversion" box, and the traffic box of "sorvanenetstat".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/netinfo/netinfo.h"
#include "platform/sorvaneapi/sorvaneapi.h"
#include "qv/common/str.h"

namespace qv::launcher {

// Every report text holds at most this many characters; a longer one ends in kTruncatedLine.
constexpr size_t kReportCapacity = 65535;
constexpr const char* kTruncatedLine = " * Report truncated.\n";

// The report of a machine: pure, for tests. zoneAlarm: the security-software key exists.
std::string FormatNetworkReport(const Platform::NetInfo::NetworkSnapshot& snapshot, bool zoneAlarm);
// The report of this machine.
qv::common::Str8 BuildNetworkReport();

// Appends the mapped files, the install folder and the build date.
void BuildModuleReport(qv::common::Str8& text);
std::string FormatModuleReport(const std::vector<std::string>& modules, const char* installDir,
                               const char* buildDate);
// "Mon Feb 22 13:23:26 2010" from the compiler's date and time.
std::string GetLauncherBuildDate();

// "%u B", "%u KB", "%u MB", or empty from 10^9 on.
std::string FormatTrafficValue(uint32_t value);
std::string FormatTrafficText(uint32_t outgoingPeak, uint32_t incomingPeak, uint32_t outgoingTotal,
                              uint32_t incomingTotal);

class NetstatListener : public qv::sorvanedll::IGetNetworkTrafficListener {
public:
    void OnNetworkTraffic(uint32_t id, uint32_t outgoingPeak, uint32_t incomingPeak, uint32_t outgoingTotal,
                          uint32_t incomingTotal) override;
    // A failed request ends the wait too, without a box.
    void OnRequestFailed(uint32_t id) override;
    bool IsDone() const { return myDone; }

private:
    bool myDone = false;
};

// Only with "sorvanenetstat": asks the session and waits for the answer, at most
// kNetstatWaitMilliseconds.
constexpr uint32_t kNetstatWaitMilliseconds = 10000;
void ShowNetworkTraffic();
void ShowNetworkTraffic(bool netstat, qv::sorvanedll::SorvaneSession& session);

} // namespace qv::launcher
