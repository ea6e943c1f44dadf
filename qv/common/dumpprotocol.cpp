#include "qv/common/dumpprotocol.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/crash/crash.h"
#include "platform/dbghelp/dump_writer.h"
#include "platform/pipe/pipe.h"
#include "platform/process/process.h"
#include "platform/thread/thread.h"
#include "qv/common/commandline.h"

namespace qv::common {

namespace {

// Process-wide server state: the listener and the file-name counter.
std::atomic<DumpListener*> theListener{nullptr};
std::atomic<uint32_t> theDumpFileCounter{0};

void CopyCut(char* destination, size_t capacity, const char* source)
{
    size_t n = source ? strnlen(source, capacity - 1) : 0;
    memcpy(destination, source ? source : "", n);
    destination[n] = 0;
}

// Pointers print as 0x and 16 hex digits: the same text on every C library.
void PrintRequest(const DumpRequest& request, bool withGuid)
{
    fprintf(stderr, "myPid              %u %u\n", request.myPid, unsigned(sizeof request.myPid));
    fprintf(stderr, "myCrashingThread   %u %u\n", request.myCrashingThread, unsigned(sizeof request.myCrashingThread));
    fprintf(stderr, "myExceptionPointer 0x%016" PRIx64 " %u\n", request.myExceptionPointer,
            unsigned(sizeof request.myExceptionPointer));
    fprintf(stderr, "myCallstackHash    %u %u\n", request.myCallstackHash, unsigned(sizeof request.myCallstackHash));
    fprintf(stderr, "myMinidumpType     %u %u\n", request.myMinidumpType, unsigned(sizeof request.myMinidumpType));
    fprintf(stderr, "myProductId        %u %u\n", request.myProductId, unsigned(sizeof request.myProductId));
    fprintf(stderr, "mySubProductId     %u %u\n", request.mySubProductId, unsigned(sizeof request.mySubProductId));
    fprintf(stderr, "myBuildNumber      %u %u\n", request.myBuildNumber, unsigned(sizeof request.myBuildNumber));
    fprintf(stderr, "myCallstack        0x%016" PRIxPTR " %u\n", reinterpret_cast<uintptr_t>(request.myCallstack),
            unsigned(sizeof request.myCallstack));
    fprintf(stderr, "myExePath          0x%016" PRIxPTR " %u\n", reinterpret_cast<uintptr_t>(request.myExePath),
            unsigned(sizeof request.myExePath));
    if (withGuid)
        fprintf(stderr, "myLogGuid          0x%016" PRIxPTR " %u\n", reinterpret_cast<uintptr_t>(request.myLogGuid),
                unsigned(sizeof request.myLogGuid));
    fprintf(stderr, "req                0x%016" PRIxPTR " %u\n", reinterpret_cast<uintptr_t>(&request),
            unsigned(sizeof request));
}

} // namespace

void GetDumpPipePath(char* buffer, int size)
{
    const char* runtime = Platform::GetEnvironmentValue("XDG_RUNTIME_DIR");
    if (runtime && runtime[0])
        snprintf(buffer, static_cast<size_t>(size), "%s/sorvane_minidump", runtime);
    else
        snprintf(buffer, static_cast<size_t>(size), "/tmp/sorvane_minidump-%u", Platform::GetCurrentUid());
}

void InitDumpRequest(DumpRequest& request)
{
    memset(&request, 0, sizeof request);
}

void InitDumpResponse(DumpResponse& response)
{
    response.myStatus = 0;
    memset(response.myDumpPath, 0, sizeof response.myDumpPath);
}

uint32_t IncrementDumpFileCounter()
{
    return theDumpFileCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

int OpenDumpPipe()
{
    char path[512];
    GetDumpPipePath(path, sizeof path);
    int error = 0;
    int pipe = Platform::PacketConnect(path, kDumpPipeBusyWaitMs, &error);
    if (pipe >= 0)
        return pipe;
    if (error == EAGAIN) {
        fprintf(stderr, "pipe was busy when dump, waited 10 seconds,still busy, last error: %u\n", unsigned(error));
        return -1;
    }
    fprintf(stderr, "Autodumper failed to send dumpfile. No connection availeble\n");
    return -1;
}

bool SendDumpRequest(const char* callstack, const void* crashRecord, uint32_t minidumpType, uint32_t callstackHash,
                     uint32_t productId, uint32_t subProductId, uint32_t buildNumber)
{
    DumpRequest request;
    InitDumpRequest(request);
    request.myPid = Platform::GetCurrentPid();
    request.myMinidumpType = minidumpType;
    request.myCallstackHash = callstackHash;
    request.myProductId = productId;
    request.mySubProductId = subProductId;
    request.myBuildNumber = buildNumber;
    CopyCut(request.myCallstack, sizeof request.myCallstack, callstack);
    Platform::GetExecutablePath(request.myExePath, sizeof request.myExePath);
    if (crashRecord) {
        request.myCrashingThread = Platform::GetCurrentThreadId();
        request.myExceptionPointer = reinterpret_cast<uintptr_t>(crashRecord);
    }
    if (const char* guid = CommandLine::GetInstance()->GetSwitchValue("guid"))
        CopyCut(request.myLogGuid, sizeof request.myLogGuid, guid);

    // The server stops and reads this process; allow it before asking.
    Platform::AllowAnyTracer();
    int pipe = OpenDumpPipe();
    if (pipe < 0)
        return false;
    PrintRequest(request, false);
    int error = 0;
    if (Platform::PacketSend(pipe, &request, sizeof request, &error) != static_cast<long>(sizeof request)) {
        Platform::PipeClose(pipe);
        fprintf(stderr, "failed to write request to dump server, last error %u\n", unsigned(error));
        return false;
    }
    DumpResponse response;
    InitDumpResponse(response);
    long got = Platform::PacketReceive(pipe, &response, sizeof response, &error);
    if (got <= 0) {
        Platform::PipeClose(pipe);
        return false;
    }
    if (got < static_cast<long>(sizeof response)) {
        Platform::PipeClose(pipe);
        fprintf(stderr, "failed to read response from dump server, last error: %u\n", unsigned(error));
        return false;
    }
    Platform::PipeClose(pipe);
    response.myDumpPath[sizeof response.myDumpPath - 1] = 0;
    if (response.myStatus == 0) {
        fprintf(stderr, "server dumped to %s\n", response.myDumpPath);
        return true;
    }
    fprintf(stderr, "failed to dump process, last error from dump server: %u\n", response.myStatus);
    return false;
}

int CreateDumpServerPipe()
{
    char path[512];
    GetDumpPipePath(path, sizeof path);
    int error = 0;
    int pipe = Platform::PacketListen(path, &error);
    if (pipe < 0)
        fprintf(stderr, "could not create server pipe, last error %u\n", unsigned(error));
    return pipe;
}

void RunDumpServer(DumpListener* listener)
{
    int pipe = CreateDumpServerPipe();
    if (pipe < 0)
        return;
    RunDumpServerOn(pipe, listener);
    Platform::PipeClose(pipe);
}

void StopDumpServer(int serverPipe)
{
    Platform::PipeShutdown(serverPipe);
}

void RunDumpServerOn(int serverPipe, DumpListener* listener)
{
    theListener.store(listener, std::memory_order_release);
    for (;;) {
        fprintf(stderr, "waiting for dumps\n");
        int error = 0;
        int client = Platform::PacketAccept(serverPipe, &error);
        if (client < 0) {
            fprintf(stderr, "connection to server failed, last error: %u\n", unsigned(error));
            if (error == EINVAL || error == EBADF || error == ENOTSOCK)
                return;  // the listening pipe itself is gone
            continue;
        }
        char when[32];
        Platform::FormatLocalCalendarTime(when, sizeof when);
        fprintf(stderr, "client connected at %s\n", when);
        ServeDumpClient(client);
        Platform::PipeClose(client);
    }
}

void ServeDumpClient(int clientPipe)
{
    // Read into a larger buffer than the record, so a wrong size is seen as such.
    alignas(8) char buffer[kDumpReadBufferSize];
    int error = 0;
    long got = Platform::PacketReceive(clientPipe, buffer, sizeof buffer, &error);
    if (got <= 0)
        return;
    if (got != static_cast<long>(sizeof(DumpRequest))) {
        fprintf(stderr, "could not read request from client, expected %u bytes, got %u, ignoring",
                unsigned(sizeof(DumpRequest)), unsigned(got));
        return;
    }
    DumpRequest request;
    memcpy(&request, buffer, sizeof request);
    // The texts come from another process: terminate them before use.
    request.myCallstack[sizeof request.myCallstack - 1] = 0;
    request.myExePath[sizeof request.myExePath - 1] = 0;
    request.myLogGuid[sizeof request.myLogGuid - 1] = 0;

    DumpResponse response;
    InitDumpResponse(response);
    PrintRequest(request, true);
    uint32_t peer = 0;
    if (!Platform::PacketPeerProcess(clientPipe, &peer) || peer != request.myPid) {
        // Only a process may ask for its own dump.
        fprintf(stderr, "refusing to dump process %u for process %u\n", request.myPid, peer);
        response.myStatus = EPERM;
    } else {
        WriteDump(request, nullptr, response);
    }
    if (Platform::PacketSend(clientPipe, &response, sizeof response, &error) == static_cast<long>(sizeof response))
        fprintf(stderr, "dumping done, sent response to client\n");
    else
        fprintf(stderr, "dumping done, failed sending response to client\n");
}

void WriteDump(const DumpRequest& request, const char* fileName, DumpResponse& response)
{
    DumpListener* listener = theListener.load(std::memory_order_acquire);
    if (listener && listener->IsKnownCallstack(request.myCallstackHash))
        return;
    int error = 0;
    Platform::DumpTarget* target = Platform::AttachDumpTarget(request.myPid, &error);
    if (!target) {
        response.myStatus = static_cast<uint32_t>(error);
        fprintf(stderr, "Could not open requested process, last error: %u\n", unsigned(error));
        return;
    }
    char name[1024];
    if (fileName) {
        CopyCut(name, sizeof name, fileName);
    } else {
        uint32_t counter = IncrementDumpFileCounter();
        const char* root = CommandLine::GetInstance()->GetSwitchValue("dump_root");
        if (root)
            snprintf(name, sizeof name, "%s/%" PRIu64 "_%d_%u.dmp", root, Platform::GetUnixTime(),
                     static_cast<int>(Platform::GetCurrentPid()), counter);
        else
            snprintf(name, sizeof name, "%" PRIu64 "_%d_%u.dmp", Platform::GetUnixTime(),
                     static_cast<int>(Platform::GetCurrentPid()), counter);
    }
    int file = Platform::CreateDumpFile(name, &error);
    if (file < 0) {
        Platform::DetachDumpTarget(target);
        response.myStatus = static_cast<uint32_t>(error);
        fprintf(stderr, "failed to create dump file, last error: %u\n", unsigned(error));
        return;
    }
    error = Platform::WriteCoreDump(target, file, request.myMinidumpType == kFullMemoryDump,
                                    request.myExceptionPointer ? request.myCrashingThread : 0,
                                    request.myExceptionPointer);
    Platform::CloseDumpFile(file);
    Platform::DetachDumpTarget(target);
    if (error != 0) {
        Platform::RemoveDumpFile(name);
        response.myStatus = static_cast<uint32_t>(error);
        fprintf(stderr, "failed to dump process, last error: %u\n", unsigned(error));
        return;
    }
    CopyCut(response.myDumpPath, sizeof response.myDumpPath, name);
    if (listener)
        listener->OnDumpWritten(name, request.myExePath, request.myCallstackHash, request.myProductId,
                                request.mySubProductId, request.myBuildNumber, request.myCallstack,
                                request.myLogGuid);
}

void DumpProcess(uint32_t pid, bool fullMemory, const char* fileName)
{
    DumpRequest request;
    InitDumpRequest(request);
    request.myPid = pid;
    request.myMinidumpType = fullMemory ? kFullMemoryDump : 0;
    DumpResponse response;
    InitDumpResponse(response);
    WriteDump(request, fileName, response);
}

} // namespace qv::common
