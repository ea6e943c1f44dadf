#pragma once
// The flat entry points through which a movie instance drives its core. Every
// guarded entry point refuses a dead or busy core and brackets its work with the
// core's call depth; statuses live in the low 16 bits (callers mask).

#include "vesk/core/coreplayer.h"
#include "vesk/core/movieparse.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class CoreHost;
class CoreHostObject;
struct MetadataRequest;

// The memory a core is given: the player's owner word and heap.
struct CoreAllocator {
    void* owner;
    void* (*allocate)(void* owner, size_t size);
    void (*free)(void* block);
    SmallObjectHeap* heap;
};

// Two words inside the core's host-side object; the second is the core.
struct CoreHandle {
    CoreHostObject* hostObject;
    CorePlayer* core;
};

class CoreHostObject {
public:
    CoreHandle handle{this, nullptr};
    CoreAllocator* memory = nullptr;
    CoreHost* host = nullptr;
    bool flag = false;
    bool purgeOnStop = false;
};

class CoreApi {
public:
    static constexpr int32_t kBusy = 6;
    static constexpr int32_t kBadViewport = 0xFFFF;
    static constexpr int32_t kErrorWrongVersion = 10;
    static constexpr int32_t kErrorBadFrame = 13;
    static constexpr uint32_t kCreateFlagMask = 0xFF7FFFFD;
    static constexpr uint32_t kMouseMove = 0x20;
    static constexpr uint32_t kMousePress = 0x21;
    static constexpr uint32_t kMouseRelease = 0x22;
    static constexpr uint32_t kMouseFourth = 0x23;
    static constexpr int32_t kKeyDown = 16;
    static constexpr int32_t kKeyUp = 17;
    static constexpr int32_t kKeyRepeat = 18;
    static constexpr int32_t kOutside = INT32_MIN;

    static CoreHandle* Create(CoreAllocator* memory, CoreHost* host, uint32_t flags);
    static int32_t SetHostTextMode(CoreHandle* handle, uint16_t mode);
    static int32_t Touch(CoreHandle* handle);
    static int32_t Shutdown(CoreHandle* handle);

    // 0 for null data or a header the core cannot read, else CheckMovieData's
    // result; with a request the movie's metadata is copied into it.
    static int32_t CheckHeader(const void* data, uint32_t length, MovieHeaderInfo* info, MetadataRequest* metadata);
    static int32_t LoadFromMemory(CoreHandle* handle, const char* url, const void* buffer, uint32_t length,
                                  int32_t reserved, int32_t flag, int32_t value);
    static int32_t GetStageSize(CoreHandle* handle, uint16_t* width, uint16_t* height);
    static int32_t SetViewport(CoreHandle* handle, uint32_t width, uint32_t height, uint32_t depthWord);
    static int32_t Advance(CoreHandle* handle, int32_t deltaFlag, int32_t count);
    static int32_t GetStatus(CoreHandle* handle);
    static int32_t Display(CoreHandle* handle);
    static int32_t PauseMovie(CoreHandle* handle);
    static int32_t ResumeMovie(CoreHandle* handle);
    static int32_t StopMovie(CoreHandle* handle);
    static int32_t GotoFrameIndex(CoreHandle* handle, uint32_t index);
    static int32_t SetLoop(CoreHandle* handle, bool loop);
    static uint32_t GetFrameCount(CoreHandle* handle);
    static uint32_t GetCurrentFrame(CoreHandle* handle);
    static int32_t IsPlaying(CoreHandle* handle, bool remember);
    static int32_t SetRenderOption(CoreHandle* handle, uint32_t value);
    static int32_t IsBusy(CoreHandle* handle);
    static int32_t KeyEvent(CoreHandle* handle, const CoreKeyRecord* record, int32_t kind);
    static int32_t KeyEventCombined(CoreHandle* handle, const CoreKeyRecord* record);
    static int32_t MouseEvent(CoreHandle* handle, int32_t x, int32_t y, uint32_t kind, int32_t extra);
    static int32_t Invoke(CoreHandle* handle, int32_t argc, const CoreArgument* argv);
    static int32_t GetBackgroundColor(CoreHandle* handle, uint8_t rgba[4]);
    static int32_t SetByteOption(CoreHandle* handle, uint8_t value);
    static int32_t SetCharacterSetName(CoreHandle* handle, const char* name);
    static int32_t SetQuality(CoreHandle* handle, int32_t flags);
    static int32_t DispatchPendingActions(CoreHandle* handle, int32_t mode);

    static CoreRequest* FindRequest(CoreHandle* handle, uint16_t requestId);
    // 1 done, 2 second phase, 0 failure (also an unknown id), 3 no stream to open.
    static int32_t DeliverRequest(CoreHandle* handle, uint16_t requestId, const void* data, uint32_t length);
    static int32_t CompleteRequest(CoreHandle* handle, uint16_t requestId, int32_t status, int32_t value);
    static bool BuildImageMovie(const char* url, uint32_t width, uint32_t height, uint8_t** data, uint32_t* size);

    // Header helpers; every read is bounded by length.
    static int32_t ParseHeaderInfo(const uint8_t* bytes, int64_t length, MovieHeaderInfo* info);
    static int32_t CheckSignature(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info);
    static int32_t ParseCompressedHeaderInfo(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info);

    static void SetAcceptPlainMovies(uint8_t flag);
    static uint8_t GetAcceptPlainMovies();

    static void* AllocForCore(size_t size, CorePlayer* core);
    static uint16_t GetHostTextModeOr1(CoreHandle* handle);
    static int32_t IsRootPlaying(CoreHandle* handle);
};

} // namespace Vesk
