#pragma once
// What the host gives the player besides the renderer: the library-wide services
// that make and destroy streams, and the streams through which files loaded by URL
// arrive. Every slot has a default, so a host implements only what it needs.

#include "vesk/veskresult.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class HostStream {
public:
    enum State : int32_t { kNew = 0, kLoading = 1, kComplete = 2, kFailed = 3 };

    HostStream() = default;
    virtual bool IsComplete() { return false; }
    virtual bool HasFailed() { return true; }
    virtual ~HostStream() = default;

    int32_t state = kNew;
    // Set by the player when Open answered "later" (7).
    uint8_t asynchronous = 0;
};

// The polled state: an asynchronous stream that is loading becomes failed when it
// says so (failure wins), else complete when it says so.
int32_t StreamState(HostStream* stream);

class HostDataStream : public HostStream {
public:
    static constexpr VeskResult kOpenLater = 7;
    virtual VeskResult* Open(VeskResult* result, const char* url) = 0;
    virtual VeskResult* Read(VeskResult* result, void* buffer, uint32_t capacity, uint32_t* bytesRead) = 0;
    virtual VeskResult* GetSize(VeskResult* result, uint32_t* size) = 0;
    // Not supported by default (-18): the player then copies the stream with Read.
    virtual VeskResult* GetDirectData(VeskResult* result, const void** data);
};

class HostImageStream : public HostStream {
public:
    virtual VeskResult* Open(VeskResult* result, const char* url) = 0;
    virtual VeskResult* GetImageSize(VeskResult* result, uint32_t* width, uint32_t* height);
    virtual VeskResult* SetUp(VeskResult* result, int32_t kind, intptr_t argument, intptr_t* value);
    virtual void Notify(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);
};

// Streams of the third kind, opened with a key the host understands.
class HostAuxStream : public HostStream {};

class VeskHostServices {
public:
    virtual ~VeskHostServices() = default;
    virtual HostDataStream* CreateDataStream() { return nullptr; }
    virtual HostImageStream* CreateImageStream() { return nullptr; }
    virtual HostAuxStream* CreateAuxStream() { return nullptr; }
    virtual void DestroyImageStream(HostImageStream*) {}
    virtual void DestroyAuxStream(HostAuxStream*) {}
    virtual void DestroyDataStream(HostDataStream*) {}

    // Font libraries and external images that movies name. thread and movie only
    // identify who asks. The defaults answer none.
    // The font library of that name, or none.
    virtual void* OpenFontLibrary(const char* /*name*/, const void* /*thread*/) { return nullptr; }
    // 0 failed, 1 still loading, 2 ready.
    virtual int32_t FontLibraryState(void* /*library*/) { return 0; }
    // The library's DefineFont3 body (from its flags byte) and, in end, its end.
    virtual const uint8_t* FontLibraryData(void* /*library*/, const uint8_t** end) {
        *end = nullptr;
        return nullptr;
    }
    virtual void ReleaseFontLibrary(void* /*library*/) {}
    // True while fonts that thread asked for are still loading.
    virtual bool FontsStillLoading(const void* /*thread*/) { return false; }
    // A handle of the host's image of that name, or none.
    virtual void* OpenExternalImage(const char* /*name*/, const void* /*movie*/) { return nullptr; }
};

// The built-in services: make no stream, so every load by URL fails.
VeskHostServices* DefaultHostServices();

} // namespace Vesk
