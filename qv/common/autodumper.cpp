#include "qv/common/autodumper.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "platform/crash/crash.h"
#include "platform/dbghelp/symbols.h"
#include "platform/thread/thread.h"
#include "qv/common/dumpprotocol.h"
#include "qv/common/logger.h"
#include "qv/common/stackwalker.h"
#include "qv/common/staticstring.h"

namespace qv::common {

namespace {

std::atomic<uint32_t> theCrashInProgress{0};
// Set once the instance exists, so the crash path never creates it.
std::atomic<AutoDumper*> theInstance{nullptr};

void OnCrash(int signal, Platform::CrashRecord* record)
{
    AutoDumper::HandleCrash(signal, record);
}

} // namespace

AutoDumperKillThread::AutoDumperKillThread(uint32_t stepMilliseconds)
    : myEvent(Platform::CreateSignalEvent()), myStepMilliseconds(stepMilliseconds)
{
}

AutoDumperKillThread::~AutoDumperKillThread()
{
    Platform::DestroySignalEvent(myEvent);
}

void AutoDumperKillThread::Arm()
{
    if (myEvent)
        Platform::SetSignalEvent(myEvent);
}

void AutoDumperKillThread::Run()
{
    SetName("AutoDumperKillThread");
    QV_ASSERT(Platform::WaitSignalEvent(myEvent));
    for (int i = 0; i < kCountdownSteps; ++i) {
        char line[64];
        snprintf(line, sizeof line, "killing myself in %u seconds\n",
                 static_cast<unsigned>((kCountdownSteps - i) * kStepSeconds));
        Platform::WriteStandardError(line);
        Platform::SleepMilliseconds(myStepMilliseconds);
    }
    Platform::WriteStandardError("okidoki, killing myself!\n");
    Platform::TerminateProcessNow(AutoDumper::kKillExitCode);
}

AutoDumper* AutoDumper::GetInstance()
{
    static AutoDumper* instance = [] {
        AutoDumper* created = new AutoDumper;
        theInstance.store(created, std::memory_order_release);
        return created;
    }();
    return instance;
}

AutoDumper::AutoDumper()
{
    AutoDumperKillThread* killThread = new (std::nothrow) AutoDumperKillThread;
    if (killThread && killThread->IsValid() && killThread->Start()) {
        myKillThread = killThread;
    } else {
        // Crashes are still dumped, without the countdown guard.
        delete killThread;
    }
    QV_LOG(LOG_INFO, "Auto dumper init\n");
    Platform::InstallCrashHandler(OnCrash);
}

void AutoDumper::Configure(bool fullMemory, uint32_t productId, uint32_t subProductId, uint32_t buildNumber)
{
    myFullMemory = fullMemory;
    myProductId = productId;
    mySubProductId = subProductId;
    myBuildNumber = buildNumber;
}

void AutoDumper::BuildCallstackHashTable(uint32_t (*table)[256])
{
    std::mt19937 generator(0);
    for (int r = 0; r < kHashTableRows; ++r) {
        for (int b = 0; b < 256; ++b)
            table[r][b] = static_cast<uint32_t>(generator());
    }
}

uint32_t AutoDumper::ComputeCallstackHash(const uint32_t (&record)[kHashRecordWords])
{
    uint32_t table[kHashTableRows][256];
    BuildCallstackHashTable(table);
    uint32_t h = 0;
    for (int word = 0; word < kHashRecordWords; ++word) {
        for (int shift = 0; shift < 32; shift += 8) {
            uint8_t x = static_cast<uint8_t>(record[word] >> shift);
            h ^= table[h % kHashTableRows][x];
        }
    }
    return h;
}

uint32_t AutoDumper::HashWordForAddress(uint64_t address)
{
    uint64_t offset = 0;
    if (!Platform::ModuleRelativeAddress(address, &offset))
        return 0;
    return static_cast<uint32_t>(offset);
}

int AutoDumper::HandleCrash(int signal, Platform::CrashRecord* record)
{
    if (theCrashInProgress.fetch_add(1, std::memory_order_acq_rel) + 1 > 1)
        Platform::FreezeCurrentThread();  // another thread is dumping; the process ends with it
    AutoDumper* self = theInstance.load(std::memory_order_acquire);
    if (self && self->myKillThread)
        self->myKillThread->Arm();

    uint64_t addresses[kCapturedFrames] = {};
    int captured = 0;
    StaticString<kCallstackTextSize> text;
    uint32_t hashRecord[kHashRecordWords] = {};
    {
        StackWalker walker;
        captured = walker.CaptureReturnAddresses(addresses, kCapturedFrames, StackWalker::kCurrentThread,
                                                 Platform::GetCrashContext(record), 0);
        for (int i = 0; i < captured; ++i)
            hashRecord[i] = HashWordForAddress(addresses[i]);
        StaticString<1024> line;
        for (int i = 0; i < captured; ++i) {
            // A return address belongs to the call before it (a call to a function that
            // does not return may be the last instruction of its caller).
            if (walker.DescribeAddress(addresses[i] - 1, line)) {
                text.AppendCut(line);
            } else {
                StaticString<256> failed;
                failed.FormatCut("0x%016" PRIx64 " (Resolve failed)", addresses[i]);
                text.AppendCut(failed);
                hashRecord[i] = 0;
            }
            text.AppendCut("\n");
            if (text.Length() > kCallstackTextSoftLimit)
                break;
        }
    }
    hashRecord[20] = 0;
    hashRecord[21] = self ? self->myProductId : 0xFFFFFFFFu;
    hashRecord[22] = self ? self->mySubProductId : 0xFFFFFFFFu;
    hashRecord[23] = self ? self->myBuildNumber : 0xFFFFFFFFu;
    uint32_t hash = ComputeCallstackHash(hashRecord);

    Platform::WriteStandardError(text.GetBuffer());
    bool sent = SendDumpRequest(text.GetBuffer(), record, self && self->myFullMemory ? kFullMemoryDump : 0, hash,
                                hashRecord[21], hashRecord[22], hashRecord[23]);
    if (!sent) {
        printf("something went wrong when dumping, dump server is not running?");
    }
    // The process ends without exit handlers: nothing else flushes the streams.
    fflush(nullptr);
    Platform::TerminateProcessNow(128 + signal);
}

} // namespace qv::common
