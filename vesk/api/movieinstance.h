#pragma once
// One loaded movie of a player: drives its core through the entry points, keeps
// the elapsed time, stage size and paused state, turns core statuses into result
// codes, and defers the frees and releases the core asks for outside a call.

#include "vesk/api/coreapi.h"
#include "vesk/core/corehost.h"
#include "vesk/system/dynamicarray.h"
#include "vesk/system/vectormath.h"
#include "vesk/veskresult.h"

#include <cstdint>

namespace Vesk {

class PlayerObject;
class RefCounted;

class MovieInstance : public CoreHost {
public:
    static constexpr uint32_t kCreateFlags = 1297;
    static constexpr uint32_t kMaxViewportSide = 2880;
    static constexpr uint32_t kVertexBytes = 20;
    static constexpr uint32_t kDefaultBatchVertices = 180;
    static constexpr uint32_t kMaxInvokeDescriptors = 64;

    explicit MovieInstance(PlayerObject* owner);
    ~MovieInstance() override;
    MovieInstance(const MovieInstance&) = delete;
    MovieInstance& operator=(const MovieInstance&) = delete;

    VeskResult Create(uint32_t flags);
    VeskResult SetViewport(uint32_t width, uint32_t height, uint32_t depthWord);
    VeskResult LoadFromMemory(const void* data, uint32_t length, int32_t flag);
    VeskResult Advance(uint64_t interval, uint8_t mode, int32_t count);
    // The per-frame step: loader first, then the advance, then the tweens.
    VeskResult Step(uint64_t interval, int32_t mode, int32_t count);
    VeskResult Display();
    VeskResult SetPaused(int32_t state);
    VeskResult Stop();
    VeskResult Play();
    VeskResult Rewind();
    VeskResult GotoFrameIndex(uint32_t index);
    VeskResult SetLoop(bool loop);
    VeskResult MouseEvent(int32_t x, int32_t y, int32_t kind, int32_t extra);
    VeskResult KeyEvent(int32_t code, int32_t state, int32_t modifiers);
    VeskResult TextInput(const char16_t* text, int32_t state, int32_t value);
    VeskResult Invoke(const char16_t* name, int32_t count, const char16_t* const* arguments);
    static VeskResult ProbeMovieSize(const void* data, uint32_t length, uint16_t* width, uint16_t* height);
    VeskResult GetBackgroundColor(uint8_t rgba[4]);
    VeskResult SetScriptOption(uint8_t value);
    VeskResult SetCharacterSetName(const char* name);
    VeskResult SetQuality(int32_t flags);
    VeskResult DispatchPendingActions(int32_t mode);
    bool IsPlaying(int32_t selector);
    uint32_t GetFrameCount();
    uint32_t GetCurrentFrame();
    bool IsCoreBusy() const { return core != nullptr && CoreApi::IsBusy(core) != 0; }
    // Keeps object (a loaded file's resource) as long as the movie lives.
    void KeepResource(RefCounted* object);

    // CoreHost
    void StoreResult(int32_t result) override;
    void FreeOrDefer(void* vertexBuffer, uint32_t size) override;
    void ReleaseOrDefer(RefCounted* object, int32_t kind) override;
    bool RequestLoad(uint16_t requestId, const char* url) override;
    void ForgetRequest(uint16_t requestId) override;
    bool HasGroup(uint32_t groupId) override;
    void ReleaseData(const void* dataKey) override;
    void CoreDestroyed() override { core = nullptr; }

    // Sets the release-now flag and runs the deferred work; restores the flag at its end.
    class ReleaseScope {
    public:
        explicit ReleaseScope(MovieInstance* instance);
        ~ReleaseScope() { m_instance->releaseNow = m_saved; }
        ReleaseScope(const ReleaseScope&) = delete;
        ReleaseScope& operator=(const ReleaseScope&) = delete;

    private:
        MovieInstance* m_instance;
        uint8_t m_saved;
    };

    struct DeferredFree {
        void* buffer;
        uint32_t size;
    };

    PlayerObject* player;
    CoreHandle* core = nullptr;
    uint64_t elapsed = 0;
    uint16_t stageWidth = 0;
    uint16_t stageHeight = 0;
    int32_t paused = 0;
    char* metadata = nullptr;
    uint32_t metadataLength = 0;
    CoreAllocator allocator;
    int32_t sticky = 0;
    int32_t callDepth = 0;
    DynamicArray<Matrix44> matrixStack;
    DynamicArray<Matrix44> colorStack;
    uint8_t* batchBuffer = nullptr;
    uint32_t batchVertices = 0;
    bool batchFromRenderer = false;
    RefCounted* kept = nullptr;
    uint8_t releaseNow = 0;
    DynamicArray<DeferredFree> deferredFrees;
    DynamicArray<RefCounted*> deferredReleases[2];

private:
    // Brackets a core call with the instance's depth; the sticky result is cleared
    // when the outermost call returns.
    class Depth {
    public:
        explicit Depth(MovieInstance* instance) : m_instance(instance) { ++m_instance->callDepth; }
        ~Depth() {
            if (--m_instance->callDepth == 0)
                m_instance->sticky = 0;
        }
        int32_t Sticky() const { return m_instance->sticky; }

    private:
        MovieInstance* m_instance;
    };

    VeskResult KeyDispatch(const CoreKeyRecord& record, int32_t state);
    void FlushDeferred();
};

} // namespace Vesk
