#pragma once
// The display list's entry points that the timeline calls, recorded with their
// arguments until the display list itself takes them.

#include "vesk/system/dynamicarray.h"

#include <cstdint>

namespace Vesk {

class ScriptThread;
struct RenderSurface;

class DisplayRoot {
public:
    enum CallKind : int32_t { kPlace, kRemove, kBackground, kRemoveChildren, kPlaceRoot, kFinishRebuild };
    struct Call {
        int32_t kind;
        ScriptThread* thread;
        int32_t tagCode;
        int32_t position; // of the tag body
        uint32_t value;   // background colour 0xRRGGBB, or the root's depth
    };

    DisplayRoot() : calls(nullptr) {}
    ~DisplayRoot() { calls.Destroy(); }
    DisplayRoot(const DisplayRoot&) = delete;
    DisplayRoot& operator=(const DisplayRoot&) = delete;

    void PlaceObject(ScriptThread* thread, int32_t tagCode, int32_t position);
    void RemoveObject(ScriptThread* thread, int32_t tagCode, int32_t position);
    void SetBackground(uint32_t rgb);
    void RemoveAllChildren(ScriptThread* thread);
    void FinishRebuild(ScriptThread* thread);
    // The thread's node at depth; none without memory.
    void* PlaceRootNode(ScriptThread* thread, int32_t depth);

    uint32_t CountOf(int32_t kind) const;

    DynamicArray<Call> calls;
    int32_t placingCounter = 0;
    uint32_t background = 0;
    RenderSurface* renderSurface = nullptr; // the core's render target, owned by the core
    int32_t contextCount = 0;               // run contexts on the stack (a script is running)
};

} // namespace Vesk
