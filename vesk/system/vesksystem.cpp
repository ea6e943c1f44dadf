#include "vesk/system/vesksystem.h"

#include "platform/debug/debug.h"
#include "platform/debug/process_self.h"
#include "platform/fpu/fpu.h"
#include "platform/sync/recursivelock.h"
#include "platform/thread/thread.h"
#include "platform/time/time.h"
#include "platform/vm/maps.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace Vesk {

namespace {

struct HostHooks {
    std::atomic<AllocFunction> alloc{nullptr};
    std::atomic<FreeFunction> free{nullptr};
    std::atomic<uint32_t> pageSize{0};
    std::atomic<PageAllocFunction> pageAlloc{nullptr};
    std::atomic<PageFreeFunction> pageFree{nullptr};
};

HostHooks& Hooks() {
    static HostHooks hooks;
    return hooks;
}

struct SettingsRecord {
    uint32_t word0;
    uint32_t word1;
};

struct LayerState {
    int32_t startCount = 0;
    void* context = nullptr;
    VeskSystem::HookFunction hook = nullptr;
    SettingsRecord* settings = nullptr;
    std::atomic<int64_t> frequency{0};
    std::atomic<bool> frequencyRead{false};
};

LayerState& Layer() {
    static LayerState state;
    return state;
}

// The static block and record the layer points at while started.
unsigned char g_contextBlock[64];

SettingsRecord* StaticSettings() {
    static SettingsRecord record{0, 0};
    return &record;
}

void EmptyHook() {}

bool RangeIsBad(const void* address, size_t length, bool write) {
    Platform::Vm::MappedRegion region;
    if (!Platform::Vm::QueryMappedRegion(address, &region))
        return true;
    if (!region.readable || (write && !region.writable))
        return true;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    // Strict end: a range that reaches the region's last byte counts as bad.
    if (length >= region.end - a)
        return true;
    return false;
}

} // namespace

void VeskSystem::InstallAllocator(AllocFunction alloc, FreeFunction free) {
    Hooks().alloc.store(alloc);
    Hooks().free.store(free);
}
AllocFunction VeskSystem::GetAllocFunction() { return Hooks().alloc.load(); }
FreeFunction VeskSystem::GetFreeFunction() { return Hooks().free.load(); }

void VeskSystem::InstallPageAllocator(uint32_t pageSize, PageAllocFunction alloc, PageFreeFunction free) {
    Hooks().pageSize.store(pageSize);
    Hooks().pageAlloc.store(alloc);
    Hooks().pageFree.store(free);
}
uint32_t VeskSystem::GetPageSize() { return Hooks().pageSize.load(); }
PageAllocFunction VeskSystem::GetPageAllocFunction() { return Hooks().pageAlloc.load(); }
PageFreeFunction VeskSystem::GetPageFreeFunction() { return Hooks().pageFree.load(); }
bool VeskSystem::HasPageAllocator() {
    return GetPageSize() != 0 && GetPageAllocFunction() != nullptr && GetPageFreeFunction() != nullptr;
}

void* VeskSystem::HostAlloc(size_t size, uint32_t alignment, void* context, uint32_t tag1, uint32_t tag2) {
    const AllocFunction alloc = GetAllocFunction();
    if (alloc == nullptr)
        return nullptr;
    const AllocTag tag{tag1, tag2};
    return alloc(size, alignment, context, &tag);
}

void VeskSystem::HostFree(void* block) {
    if (block == nullptr)
        return;
    const FreeFunction free = GetFreeFunction();
    if (free != nullptr)
        free(block);
}

void* VeskSystem::HostAllocArray(size_t count, size_t elementSize, void* context, uint32_t tag1, uint32_t tag2) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, elementSize, &bytes))
        return nullptr;
    return HostAlloc(bytes, 8, context, tag1, tag2);
}

void VeskSystem::Start() {
    LayerState& s = Layer();
    if (++s.startCount == 1) {
        s.context = g_contextBlock;
        s.hook = EmptyHook;
        s.settings = StaticSettings();
    }
}

void VeskSystem::Stop() {
    LayerState& s = Layer();
    if (s.startCount <= 0)
        return;
    if (--s.startCount == 0) {
        StaticSettings();
        s.hook = nullptr;
        s.settings = nullptr;
    }
}

int32_t VeskSystem::StartCount() { return Layer().startCount; }
void* VeskSystem::GetContext() { return Layer().context; }
void VeskSystem::SetContext(void* context) { Layer().context = context; }
void VeskSystem::SetContextObject(void* object) {
    Layer().context = object ? static_cast<unsigned char*>(object) + 8 : nullptr;
    Layer().hook = EmptyHook;
}
void VeskSystem::ClearContextObject() { Layer().hook = nullptr; }
VeskSystem::HookFunction VeskSystem::GetHook() { return Layer().hook; }
void VeskSystem::SetHook(HookFunction hook) { Layer().hook = hook; }
void VeskSystem::ClearHook() { Layer().hook = nullptr; }
bool VeskSystem::HasSettingsRecord() { return Layer().settings != nullptr; }
bool VeskSystem::IsSettingsRecordInstalled() { return Layer().settings != nullptr; }
uint32_t VeskSystem::GetSettingsWord() { return Layer().settings ? Layer().settings->word1 : 0; }

int64_t VeskSystem::GetCounter() { return static_cast<int64_t>(Platform::ReadCounter()); }

int64_t VeskSystem::GetCounterFrequency() {
    LayerState& s = Layer();
    if (!s.frequencyRead.load(std::memory_order_acquire)) {
        s.frequency.store(static_cast<int64_t>(Platform::GetCounterFrequency()), std::memory_order_relaxed);
        s.frequencyRead.store(true, std::memory_order_release);
    }
    return s.frequency.load(std::memory_order_relaxed);
}

void VeskSystem::ResetCounterFrequency() { Layer().frequencyRead.store(false); }

int64_t VeskSystem::GetMicroseconds() {
    LayerState& s = Layer();
    const int64_t frequency = s.frequencyRead.load(std::memory_order_acquire)
                                  ? s.frequency.load(std::memory_order_relaxed)
                                  : static_cast<int64_t>(Platform::GetCounterFrequency());
    // Below 1000 counts per second the divisor would be 0.
    if (frequency < 1000)
        return 0;
    const __int128 c = GetCounter();
    return static_cast<int64_t>(c * 1000 / (frequency / 1000));
}

uint64_t VeskSystem::GetMicrosecondsUnsigned() { return static_cast<uint64_t>(GetMicroseconds()); }
uint64_t VeskSystem::GetMilliseconds() { return static_cast<uint64_t>(GetMicroseconds()) / 1000; }
uint64_t VeskSystem::MillisecondsOfRecord(const void* const* recordPointer) {
    if (recordPointer == nullptr || *recordPointer == nullptr)
        return 0;
    uint64_t time;
    std::memcpy(&time, static_cast<const unsigned char*>(*recordPointer) + 8, sizeof time);
    return time / 1000;
}
uint32_t VeskSystem::GetMilliseconds31() { return static_cast<uint32_t>(GetMilliseconds() & 0x7FFFFFFF); }
uint32_t VeskSystem::ElapsedMilliseconds31(uint32_t then, uint32_t now) { return (now - then) & 0x7FFFFFFF; }

int64_t VeskSystem::GetWallClockSeconds(int64_t* out) {
    const int64_t t = Platform::GetWallTime();
    if (out)
        *out = t;
    return t;
}

bool VeskSystem::GetLocalTime(LocalTimeRecord* record) {
    Platform::LocalTimeParts parts{};
    if (record == nullptr || !Platform::GetLocalTime(&parts))
        return false;
    record->second = parts.second;
    record->minute = parts.minute;
    record->hour = parts.hour;
    record->dayOfMonth = parts.dayOfMonth;
    record->month = parts.month;
    record->year = parts.year;
    record->dayOfWeek = parts.dayOfWeek;
    record->millisecond = parts.millisecond;
    record->reserved = -1;
    return true;
}

void VeskSystem::Sleep(uint32_t milliseconds) { Platform::SleepMilliseconds(milliseconds); }
void VeskSystem::SwitchToThread() { Platform::YieldThread(); }
uint32_t VeskSystem::GetCurrentThreadId() { return Platform::Sync::CurrentThreadId(); }
bool VeskSystem::IsThreadRunning(uint32_t threadId) { return Platform::IsThreadAlive(threadId); }

bool VeskSystem::IsBadReadRange(const void* address, size_t length) { return RangeIsBad(address, length, false); }
bool VeskSystem::IsBadWriteRange(const void* address, size_t length) { return RangeIsBad(address, length, true); }

void* VeskSystem::GetModuleHandle() { return Platform::GetProgramModuleHandle(); }

char* VeskSystem::GetModuleFileName(char* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity == 0)
        return buffer;
    char path[4096];
    const size_t n = Platform::GetProgramFilePath(path, sizeof path);
    const char* name = path;
    if (n == 0) {
        path[0] = '\0';
    } else if (const char* slash = std::strrchr(path, '/')) {
        name = slash + 1;
    }
    size_t len = std::strlen(name);
    if (len > capacity - 1)
        len = capacity - 1;
    std::memcpy(buffer, name, len);
    buffer[len] = '\0';
    return buffer;
}

bool VeskSystem::IsNaN(double v) { return std::isnan(v); }
bool VeskSystem::IsFinite(double v) { return std::isfinite(v); }
double VeskSystem::Abs(double v) { return std::fabs(v); }
int32_t VeskSystem::Truncate(double v) {
    // Out-of-range values give the integer indefinite, as the processor's conversion does.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void VeskSystem::MakeMatrix44i(int32_t out[16], const int32_t rowMajor[16]) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[column * 4 + row] = rowMajor[row * 4 + column];
}

void VeskSystem::MakeVector4i(int32_t out[4], int32_t x, int32_t y, int32_t z, int32_t w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

namespace {
// Precision control: bits 8-9 of the x87 control word; 3 is 64-bit extended.
constexpr uint16_t kPrecisionMask = 0x0300;
} // namespace

PrecisionGuard::PrecisionGuard() : m_saved(Platform::GetX87ControlWord()) {
    Platform::SetX87ControlWord(static_cast<uint16_t>(m_saved | kPrecisionMask));
}

PrecisionGuard::~PrecisionGuard() {
    const uint16_t now = Platform::GetX87ControlWord();
    Platform::SetX87ControlWord(static_cast<uint16_t>((now & ~kPrecisionMask) | (m_saved & kPrecisionMask)));
}

} // namespace Vesk
