#pragma once
// A crashing process hands the writing of its dump to a dump server in another
// process: the client sends one fixed-size DumpRequest over a local packet pipe and
// waits for one DumpResponse; the server checks the request, writes the dump (an ELF
// core that gdb opens), answers and tells an optional DumpListener.

#include <cstdint>

namespace qv::common {

// Wire records, little-endian, no header.
struct DumpRequest {
    uint32_t myPid;
    uint32_t myCrashingThread;    // 0 without a crash record
    uint64_t myExceptionPointer;  // address of the crash record in the crashing process, 0 when none
    uint32_t myCallstackHash;
    uint32_t myMinidumpType;  // 1 full memory, anything else normal
    uint32_t myProductId;
    uint32_t mySubProductId;
    uint32_t myBuildNumber;
    char myCallstack[2048];
    char myExePath[256];
    char myLogGuid[128];
    uint32_t myPadding;
};
static_assert(sizeof(DumpRequest) == 2472);
static_assert(__builtin_offsetof(DumpRequest, myExceptionPointer) == 8);
static_assert(__builtin_offsetof(DumpRequest, myCallstack) == 36);
static_assert(__builtin_offsetof(DumpRequest, myExePath) == 2084);
static_assert(__builtin_offsetof(DumpRequest, myLogGuid) == 2340);

struct DumpResponse {
    uint32_t myStatus;  // 0 done (written or skipped), else the errno of the failed step
    char myDumpPath[260];
};
static_assert(sizeof(DumpResponse) == 264);

constexpr uint32_t kFullMemoryDump = 1;
// A server reads into a buffer this large, so a wrong-sized request is seen as such.
constexpr uint32_t kDumpReadBufferSize = 4096;
// How long a client waits for a free server before it gives up.
constexpr uint32_t kDumpPipeBusyWaitMs = 10000;

class DumpListener {
public:
    virtual ~DumpListener() = default;
    virtual void OnDumpWritten(const char* fileName, const char* exePath, uint32_t callstackHash,
                               uint32_t productId, uint32_t subProductId, uint32_t buildNumber,
                               const char* callstack, const char* logGuid) = 0;
    // True skips the dump: this call stack was dumped before.
    virtual bool IsKnownCallstack(uint32_t callstackHash) = 0;
};

// The pipe's path: $XDG_RUNTIME_DIR/sorvane_minidump, else /tmp/sorvane_minidump-<uid>.
void GetDumpPipePath(char* buffer, int size);

void InitDumpRequest(DumpRequest& request);
void InitDumpResponse(DumpResponse& response);
// The counter value for the next dump file name (1 for the first).
uint32_t IncrementDumpFileCounter();

// Client. Returns a connected pipe or -1.
int OpenDumpPipe();
// callstack may be null; crashRecord is the address of the crash record or null.
bool SendDumpRequest(const char* callstack, const void* crashRecord, uint32_t minidumpType,
                     uint32_t callstackHash, uint32_t productId, uint32_t subProductId,
                     uint32_t buildNumber);

// Server. A listening pipe at the pipe's path, or -1 after the error line.
int CreateDumpServerPipe();
// Serves clients one at a time until the listening pipe fails (for instance when
// another thread shuts it down with StopDumpServer).
void RunDumpServer(DumpListener* listener);
void RunDumpServerOn(int serverPipe, DumpListener* listener);
void StopDumpServer(int serverPipe);
// Checks that the peer is the process the request names, then writes the dump.
void ServeDumpClient(int clientPipe);
void WriteDump(const DumpRequest& request, const char* fileName, DumpResponse& response);
void DumpProcess(uint32_t pid, bool fullMemory, const char* fileName);

} // namespace qv::common
