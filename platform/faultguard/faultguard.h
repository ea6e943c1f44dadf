#pragma once
// Process-wide handlers of processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGTRAP) that first
// ask a filter and otherwise pass the fault on to the handler installed before them, so
// that they never replace the program's own crash handler.

namespace Platform {

// True when the filter dealt with the fault (it normally ends the process); false passes
// the fault on to the earlier handler (or the default action).
using FaultFilter = bool (*)(int signal, const void* address);

// Installs the handlers once; later calls only replace the filter.
bool InstallFaultFilter(FaultFilter filter);

// The signal numbers, for callers that may not include the system's headers.
int FaultSignalSegmentation();
int FaultSignalBus();
int FaultSignalArithmetic();
int FaultSignalTrap();

} // namespace Platform
