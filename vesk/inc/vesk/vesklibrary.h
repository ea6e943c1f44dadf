#pragma once
// The library-wide door of the UI player: the host's allocator, page allocator and
// services, the start count and a few constant queries. The setters refuse while
// the library is started; Init and Shutdown pair.

#include "vesk/veskresult.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class VeskHostServices;
struct AllocTag;
using AllocFunction = void* (*)(size_t size, uint32_t alignment, void* context, const AllocTag* tag);
using FreeFunction = void (*)(void* block);
using PageAllocFunction = void* (*)(void* owner);
using PageFreeFunction = void (*)(void* page, void* owner);

class VeskLibrary {
public:
    static VeskResult* Init(VeskResult* result);
    // A Shutdown without a matching Init does nothing.
    static void Shutdown();
    static bool IsInitialized();
    static const char* GetVersionString();
    static int32_t GetInterfaceRevision();

    // Feature queries: none of these features is in this build.
    static bool HasFeature0();
    static bool HasFeature1();
    static bool HasFeature2();
    static bool HasFeature3();
    // Optional setters: not supported (-20), nothing stored.
    static VeskResult* SetOptional0(VeskResult* result, intptr_t value);
    static VeskResult* SetOptional1(VeskResult* result, intptr_t value);
    static VeskResult* SetOptional2(VeskResult* result, intptr_t value);
    static VeskResult* SetOptional3(VeskResult* result, intptr_t value, intptr_t value2);
    static VeskResult* SetOptional4(VeskResult* result, intptr_t value, intptr_t value2);

    static VeskResult* SetAllocator(VeskResult* result, AllocFunction alloc, FreeFunction free);
    static AllocFunction GetAllocFunction();
    static AllocFunction GetAllocFunctionUnlocked();
    static FreeFunction GetFreeFunction();
    static FreeFunction GetFreeFunctionUnlocked();
    static bool HasAllocator();

    static VeskResult* SetPageAllocator(VeskResult* result, uint32_t pageSize, PageAllocFunction alloc,
                                        PageFreeFunction free);
    static uint32_t GetPageSize();
    static uint32_t GetPageSizeUnlocked();
    static PageAllocFunction GetPageAllocFunction();
    static PageAllocFunction GetPageAllocFunctionUnlocked();
    static PageFreeFunction GetPageFreeFunction();
    static PageFreeFunction GetPageFreeFunctionUnlocked();

    // Null installs the built-in services.
    static VeskResult* SetHostServices(VeskResult* result, VeskHostServices* services);
    static VeskHostServices* GetHostServices();
    static VeskHostServices* GetHostServices2();

    static int32_t GetReservedValue();
    static int32_t GetReservedValueUnlocked();
    static int32_t GetBytesInUse();
    static int32_t GetBytesInUse2();
    static void AddBytesInUse(int32_t bytes);
    static void SetGlobalOption(uint8_t value);
    static uint8_t GetGlobalOption();

    static const char* GetProfileCategoryName(int32_t category);

    // Players alive now (a debug report names them when the library stops).
    static int32_t LivePlayerCount();
};

// Each byte becomes one 16-bit unit; writes limit + 1 units at most (terminator
// included) and returns the units copied.
uint32_t WidenText(char16_t* out, const char* text, uint32_t limit);

} // namespace Vesk
