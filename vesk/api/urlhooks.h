#pragma once
// How the core reaches the host for what it cannot do itself: URLs a movie opens
// become the listener command "VeskGetURL"; images, host-made objects, data-block
// replacement, text conversions and the scratch arena go through small bridges.

#include "vesk/system/sharedstring.h"
#include "vesk/veskresult.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class HostImageStream;
class MovieInstance;
class RefCounted;
class Resource;
struct VeskRequestInfo;

// The value a core call carries: none, a referenced object (its first word), or
// a plain word.
struct CoreCallValue {
    bool isReference;
    intptr_t word;
};

// The core's record of the call that sends something to the host.
struct CoreCallRecord {
    intptr_t caller;
    uint16_t kind;
    const CoreCallValue* value;
};

struct CoreUrlRequest {
    const char* url;
    uint32_t urlLength;
    const char* target;
    uint32_t targetLength;
    SharedByteString posted; // released by the hook
    const CoreCallRecord* call;
};

class UrlHooks {
public:
    static constexpr int32_t kReferenceTag = 0x100;

    // 1 when the host handled the URL, else 0.
    static int32_t GetUrl(MovieInstance* context, CoreUrlRequest* request);
    static void BuildRequestInfo(VeskRequestInfo* out, const CoreCallRecord* call);
    // The host kind of a core request kind: 16 -> 0, 17 -> 1, 32..35 -> 2..5, 64 -> 6, else 7.
    static int32_t MapRequestKind(uint16_t kind);
};

class ImageHooks {
public:
    // The image stream resource for reference, made a dependency of waiting and
    // walked once; retained for the caller. None (and waiting failed) when the
    // reference does not resolve, none when the image failed.
    static Resource* GetImage(MovieInstance* context, const char* reference, Resource* waiting);
};

class HostBridges {
public:
    // A host object made through an image stream's SetUp; none (value 0) on failure.
    static HostImageStream* CreateHostObject(int32_t kind, intptr_t argument, intptr_t* value);
    static void DestroyHostObject(HostImageStream* stream);
    static void Release(RefCounted* object);

    // An object whose data block the bridge may replace.
    struct DataBlock {
        void* data;
        uint32_t size;
    };
    static void ReplaceData(DataBlock* object, const void* data, uint32_t size);

    // A temporary converted copy handed to use, freed when it returns.
    static void ToEightBit(const char16_t* text, void (*use)(const char* text, void* user), void* user);
    static void ToUtf16(const char* text, void (*use)(const char16_t* text, void* user), void* user);

    // At most min(length, capacity - 1) bytes, stopping at a zero byte, then a
    // terminating zero. Capacity 0 writes nothing. Returns the bytes copied, or
    // capacity - 1 when the source did not fit.
    static size_t CopyBounded(char* destination, const char* source, size_t length, size_t capacity);
    static size_t CopyBounded(char* destination, const char* source, size_t capacity);
    static int32_t MapMode(int32_t value);

    static uintptr_t ScratchMark(MovieInstance* context);
    static void ScratchRelease(MovieInstance* context, uintptr_t mark);
    static void* ScratchAllocate(MovieInstance* context, size_t size);
};

} // namespace Vesk
