#include "ostrel/core/platform.h"

#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"
#include "ostrel/transport/badevents.h"
#include "ostrel/transport/randomgenerator.h"
#include "ostrel/transport/systemclock.h"

#include "platform/file/fileextra.h"
#include "platform/thread/thread.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Ostrel {

namespace {

// The generator itself has no lock; the platform's one instance is shared by every
// middleware thread, so its draws are serialized here.
struct SharedGenerator {
    SharedGenerator() { generator.Init(); }
    std::mutex lock;
    RandomGenerator generator;
};

SharedGenerator& Generator() {
    static SharedGenerator shared;
    return shared;
}

std::atomic<PlatformMarker*> s_marker{nullptr};
constexpr int kMarkerLine = 70;

} // namespace

uint16_t Platform::ReadBigEndian16(const uint8_t* b) { return static_cast<uint16_t>((b[0] << 8) | b[1]); }

uint32_t Platform::ReadBigEndian32(const uint8_t* b) {
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

uint64_t Platform::ReadBigEndian64(const uint8_t* b) {
    return (static_cast<uint64_t>(ReadBigEndian32(b)) << 32) | ReadBigEndian32(b + 4);
}

void Platform::Sleep(uint32_t milliseconds) { ::Platform::SleepMilliseconds(milliseconds); }

bool Platform::SetCurrentDirectory(const char* path) {
    return ::Platform::DiskOps::SetWorkingDirectory(path) == 0;
}

void Platform::Initialize() {
    if (s_marker.load(std::memory_order_acquire) == nullptr) {
        if (void* p = MemoryManager::AllocateTagged(sizeof(PlatformMarker), "Platform", kMarkerLine)) {
            PlatformMarker* expected = nullptr;
            if (!s_marker.compare_exchange_strong(expected, new (p) PlatformMarker(), std::memory_order_acq_rel))
                MemoryManager::Free(p);
        }
    }
    uint64_t milliseconds = 0;
    GetMilliseconds(milliseconds);
    Seed(static_cast<uint32_t>(milliseconds));
}

void Platform::Terminate() {
    if (PlatformMarker* marker = s_marker.exchange(nullptr, std::memory_order_acq_rel))
        MemoryManager::Free(marker);
}

bool Platform::IsInitialized() { return s_marker.load(std::memory_order_acquire) != nullptr; }

void Platform::Seed(uint32_t seed) {
    SharedGenerator& shared = Generator();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.generator.Seed(seed);
}

uint32_t Platform::Random(uint32_t n) {
    SharedGenerator& shared = Generator();
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.generator.Next(n);
}

float Platform::RandomFloat(float x) { return x * (static_cast<float>(Random(65536)) / 65536.0f); }

void Platform::ObsoleteAPI(const char* oldName, const char* newName) {
    Log::Print(Log::kInfo, "WARNING  Using obsolete API '%s', use '%s' instead", oldName, newName);
    CountBadEvent(BadEvents::kObsoleteApi);
}

} // namespace Ostrel
