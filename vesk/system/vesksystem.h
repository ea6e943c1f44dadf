#pragma once
// The player's system layer: the only code of the player that reaches the operating
// system (through the platform layers). Memory entry points to the host's callbacks,
// clocks, thread and memory queries, small value helpers and the layer's start count.

#include <cstddef>
#include <cstdint>

namespace Vesk {

struct DebugSettings;
using AssertHandler = int32_t (*)(const char* condition, const char* message, const char* file, uint32_t line);
// Where diagnostics text goes; tests capture it.
using TextSink = void (*)(const char* text);

// The two words a caller may attach to an allocation for the host's bookkeeping.
struct AllocTag {
    uint32_t word1;
    uint32_t word2;
};

using AllocFunction = void* (*)(size_t size, uint32_t alignment, void* context, const AllocTag* tag);
using FreeFunction = void (*)(void* block);
// Page callbacks get the owner word of the heap that asks.
using PageAllocFunction = void* (*)(void* owner);
using PageFreeFunction = void (*)(void* page, void* owner);

// Calendar fields of the local time; the last field is always -1.
struct LocalTimeRecord {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t dayOfMonth;
    int32_t month;
    int32_t year;
    int32_t dayOfWeek;
    int32_t millisecond;
    int32_t reserved;
};

class VeskSystem {
public:
    // Host callbacks; written by the library setters while the library is stopped.
    static void InstallAllocator(AllocFunction alloc, FreeFunction free);
    static AllocFunction GetAllocFunction();
    static FreeFunction GetFreeFunction();
    static void InstallPageAllocator(uint32_t pageSize, PageAllocFunction alloc, PageFreeFunction free);
    static uint32_t GetPageSize();
    static PageAllocFunction GetPageAllocFunction();
    static PageFreeFunction GetPageFreeFunction();
    static bool HasPageAllocator();

    // Calls the host's allocation callback; null when none is installed.
    static void* HostAlloc(size_t size, uint32_t alignment, void* context, uint32_t tag1 = 0, uint32_t tag2 = 0);
    static void HostFree(void* block);
    // count elements of elementSize bytes at alignment 8; null on overflow.
    static void* HostAllocArray(size_t count, size_t elementSize, void* context, uint32_t tag1 = 0,
                                uint32_t tag2 = 0);

    // Layer start count.
    static void Start();
    static void Stop();
    static int32_t StartCount();
    static void* GetContext();
    static void SetContext(void* context);
    // Points the context at an object's payload (8 bytes in) and installs the empty hook.
    static void SetContextObject(void* object);
    static void ClearContextObject();
    using HookFunction = void (*)();
    static HookFunction GetHook();
    static void SetHook(HookFunction hook);
    static void ClearHook();
    static bool HasSettingsRecord();
    static bool IsSettingsRecordInstalled();
    static uint32_t GetSettingsWord();

    // Clocks. Microseconds since an arbitrary start; 0 without a counter.
    static int64_t GetMicroseconds();
    static int64_t GetCounter();
    static int64_t GetCounterFrequency();
    // Forgets the cached frequency (tests that change the counter source).
    static void ResetCounterFrequency();
    static int64_t GetWallClockSeconds(int64_t* out = nullptr);
    static bool GetLocalTime(LocalTimeRecord* record);
    static uint64_t GetMilliseconds();
    static uint64_t GetMicrosecondsUnsigned();
    // Milliseconds of the 64-bit time at bytes 8-15 of the record the argument points at.
    static uint64_t MillisecondsOfRecord(const void* const* recordPointer);
    static uint32_t GetMilliseconds31();
    static uint32_t ElapsedMilliseconds31(uint32_t then, uint32_t now);

    // Threads and memory.
    static void Sleep(uint32_t milliseconds);
    static void SwitchToThread();
    static uint32_t GetCurrentThreadId();
    static bool IsThreadRunning(uint32_t threadId);
    // True when the range must not be touched; a range that ends exactly at its
    // region's end, or spans two regions, counts as bad.
    static bool IsBadReadRange(const void* address, size_t length);
    static bool IsBadWriteRange(const void* address, size_t length);
    static void* GetModuleHandle();
    static char* GetModuleFileName(char* buffer, uint32_t capacity);

    // Diagnostics.
    static int32_t Assert(const char* condition, const char* message, const char* file, uint32_t line);
    static int32_t DefaultAssertHandler(const char* condition, const char* message, const char* file,
                                        uint32_t line);
    // keepCustom: leave an installed custom handler in place. Returns the previous
    // handler, or the default one when none was installed.
    static AssertHandler SetAssertHandler(AssertHandler handler, bool keepCustom);
    static void EnableAsserts(int32_t flag);
    static bool AssertsEnabled();
    static DebugSettings* GetDebugSettings();
    static void DebugOutput(const char* text);
    static void ConsoleOutput(const char* text);
    static uint32_t GetLastErrorCode();
    static void SetLastErrorCode(uint32_t code);
    static const char* ErrorName(uint32_t code);
    static const char* GetVersion();
    // Replace the standard output and debugger channels (null restores them) and
    // the break into the debugger; each returns what it replaces.
    static TextSink SetConsoleSink(TextSink sink);
    static TextSink SetDebugSink(TextSink sink);
    using BreakFunction = void (*)();
    static BreakFunction SetBreakFunction(BreakFunction function);
    // Stops in an attached debugger; without one it returns.
    static void DebugBreak();

    // Small value operations.
    static bool IsNaN(double v);
    static bool IsFinite(double v);
    static double Abs(double v);
    static int32_t Truncate(double v);
    static bool IsNegative(int32_t v) { return v < 0; }
    static uint32_t MinUnsigned(uint32_t a, uint32_t b) { return a < b ? a : b; }
    // Sixteen values given row after row, stored column after column.
    static void MakeMatrix44i(int32_t out[16], const int32_t rowMajor[16]);
    static int32_t* MatrixElement(int32_t matrix[16], int column, int row) { return &matrix[column * 4 + row]; }
    static void MakeVector4i(int32_t out[4], int32_t x, int32_t y, int32_t z, int32_t w);
    // Address of element index of an array of elementSize-byte elements.
    static void* ElementAddress(void* base, size_t index, size_t elementSize) {
        return static_cast<unsigned char*>(base) + index * elementSize;
    }
    // The creation flags a movie instance is made with.
    static constexpr uint32_t kCreationFlags = 1297;
};

// Interlocked operations with full barriers.
inline int32_t AtomicIncrement32(int32_t* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline int32_t AtomicDecrement32(int32_t* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline int32_t AtomicFetchAdd32(int32_t* v, int32_t d) { return __atomic_fetch_add(v, d, __ATOMIC_SEQ_CST); }
// Returns the value found at the address.
inline int32_t AtomicCompareExchange32(int32_t* v, int32_t expected, int32_t desired) {
    __atomic_compare_exchange_n(v, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

// Keeps the x87 precision field at 64-bit extended while it lives; SSE doubles are
// not affected.
class PrecisionGuard {
public:
    PrecisionGuard();
    ~PrecisionGuard();
    PrecisionGuard(const PrecisionGuard&) = delete;
    PrecisionGuard& operator=(const PrecisionGuard&) = delete;

private:
    uint16_t m_saved;
};

} // namespace Vesk
