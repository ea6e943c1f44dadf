#pragma once
// The state of one player behind its handle: lock, memory, renderer, listener,
// settings and at most one movie.

#include "vesk/api/pendingresources.h"
#include "vesk/api/requesttable.h"
#include "vesk/system/criticallock.h"
#include "vesk/system/dynamicarray.h"
#include "vesk/system/orderedmap.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/scratcharena.h"
#include "vesk/system/sharedstring.h"
#include "vesk/veskplayer.h"

#include <cstdint>

namespace Vesk {

class MovieInstance;
class DisplayObjectRef;

class PlayerObject {
public:
    explicit PlayerObject(VeskPlayer* owner);
    ~PlayerObject();
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    VeskResult Unload();
    VeskResult LoadFromMemory(const void* data, uint32_t length, int32_t flag);
    VeskResult LoadFromUrl(const char* url);
    VeskResult SetQuality(int32_t flags);
    VeskResult SetRenderer(VeskRenderer* renderer);
    // Index 0 answers 0, index 1 the value, any other index the index minus 1.
    int32_t SetMemoryUse(int32_t index, int32_t value);
    bool HasMovie() const { return movie != nullptr; }
    bool HasRunningMovie() const { return movie != nullptr && running != 0; }
    bool RendererSupportsQuality() const;

    VeskPlayer* owner;
    SmallObjectHeap heap;
    SharedLock* lock = nullptr;
    ScratchArena scratch;
    MovieInstance* movie = nullptr;
    VeskHostListener* listener;
    VeskRenderer* renderer;
    VeskTweens tweens;
    DynamicArray<void*> tweenList;
    PendingResources pending;
    RequestTable requests;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    uint16_t viewportWidth = 0;
    uint16_t viewportHeight = 0;
    int32_t serialNumber;
    uint8_t batchQuads = 0;
    uint8_t useVertexBuffers = 0;
    int32_t vertexBufferMinimum = 12;
    int32_t optionD = 8192;
    int32_t memoryLimit[2] = {0x40000, 0x40000};
    int32_t memoryUse[2] = {0, 0};
    int32_t quality = 0;
    uint8_t scriptOption = 1;
    OrderedMap<WideString, DisplayObjectRef*, WideStringLess> references;
    uint8_t running = 1;
    SharedByteString characterSet;
    int64_t rendererMemory = 0; // bytes of vertex buffers the renderer holds for this player

private:
    void DestroyMovie();
};

} // namespace Vesk
