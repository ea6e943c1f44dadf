#pragma once
// Turns any crash of the process (fault, abort, uncaught exception, failed invariant)
// into a dump written by an outside dump server, with a symbolised call-stack text and
// a call-stack hash attached, and then ends the process with a non-zero code. The
// kill thread ends a crashed process after its countdown even when dumping hangs.

#include <atomic>
#include <cstdint>

#include "qv/common/thread.h"

namespace Platform {
struct CrashRecord;
struct SignalEvent;
}

namespace qv::common {

class AutoDumperKillThread : public Thread {
public:
    static constexpr int kCountdownSteps = 12;
    static constexpr uint32_t kStepSeconds = 10;

    // stepMilliseconds: the length of one countdown step (tests shorten it).
    explicit AutoDumperKillThread(uint32_t stepMilliseconds = kStepSeconds * 1000);
    ~AutoDumperKillThread() override;
    // Starts the countdown. Async-signal-safe.
    void Arm();
    bool IsValid() const { return myEvent != nullptr; }

protected:
    void Run() override;

private:
    Platform::SignalEvent* myEvent;
    uint32_t myStepMilliseconds;
};

class AutoDumper {
public:
    static constexpr int kCapturedFrames = 20;
    static constexpr int kHashRecordWords = 24;
    static constexpr int kHashTableRows = 23;
    static constexpr int kCallstackTextSize = 2048;
    // The text stops growing after the line that takes it past this length.
    static constexpr int kCallstackTextSoftLimit = 1900;
    // Exit code of a process ended by the kill thread; the crash path uses 128 + signal.
    static constexpr int kKillExitCode = 3;

    // Created on first use (thread-safe) and never destroyed: a destroyed dumper would
    // take its kill thread with it at every normal exit.
    static AutoDumper* GetInstance();

    void Configure(bool fullMemory, uint32_t productId, uint32_t subProductId, uint32_t buildNumber);

    // The crash filter. Only the first crashing thread dumps; later ones are frozen.
    // Does not return.
    static int HandleCrash(int signal, Platform::CrashRecord* record);

    // table[r][b] = output r * 256 + b of MT19937 seeded with 0.
    static void BuildCallstackHashTable(uint32_t (*table)[256]);
    // h = 0; for each byte x of the 24 little-endian words: h ^= table[h % 23][x].
    static uint32_t ComputeCallstackHash(const uint32_t (&record)[kHashRecordWords]);
    // The record's word for a captured address: the low 32 bits of its offset in its
    // module, so one crash hashes alike on every run; 0 when no module holds it.
    static uint32_t HashWordForAddress(uint64_t address);

    bool IsFullMemory() const { return myFullMemory; }
    uint32_t GetProductId() const { return myProductId; }
    uint32_t GetSubProductId() const { return mySubProductId; }
    uint32_t GetBuildNumber() const { return myBuildNumber; }

private:
    AutoDumper();

    bool myFullMemory = false;
    uint32_t myProductId = 0xFFFFFFFFu;
    uint32_t mySubProductId = 0xFFFFFFFFu;
    uint32_t myBuildNumber = 0xFFFFFFFFu;
    AutoDumperKillThread* myKillThread = nullptr;
};

} // namespace qv::common
