#pragma once
// The graphics manager as the engine loop drives it: the suspended state (device lost
// or window minimised), the per-frame step and the three steps of the graphic frame
// with their waits. This is the headless form: every step does nothing; the device
// layer overrides them. The direct-graphics flag makes graphic requests run at once
// on the calling thread while it is set.

#include <atomic>
#include <cstdint>

namespace Graphic {

class GraphicManager {
public:
    GraphicManager() = default;
    virtual ~GraphicManager() = default;
    GraphicManager(const GraphicManager&) = delete;
    GraphicManager& operator=(const GraphicManager&) = delete;

    // Null until installed; returns the previous one. Not owned.
    static GraphicManager* Get() { return s_instance.load(std::memory_order_acquire); }
    // The installed one, or a headless one created on first use (never destroyed); its
    // pointer is kept in the window table's manager entry too.
    static GraphicManager* GetInstance();
    static GraphicManager* SetInstance(GraphicManager* manager) { return s_instance.exchange(manager); }

    virtual bool IsSuspended() { return false; }
    virtual bool HasDevice() { return false; }
    virtual void Step() {}
    // Graphic frame step 1: refresh begin and view rendering.
    virtual void RefreshBegin() {}
    virtual void WaitForRenderSide() {}
    // Graphic frame step 2, before the main surface is presented.
    virtual void CompleteViews() {}
    virtual void PresentMainSurface(int32_t flags) { (void)flags; }
    virtual void WaitForGpuFrame() {}
    // Graphic frame step 3.
    virtual void PresentOtherSurfaces() {}

private:
    static inline std::atomic<GraphicManager*> s_instance{nullptr};
};

inline void PresentMainSurface(int32_t flags) {
    if (GraphicManager* manager = GraphicManager::Get())
        manager->PresentMainSurface(flags);
}

// While set, graphic requests run at once on the calling thread.
inline std::atomic<uint8_t>& DirectGraphicsFlag() {
    static std::atomic<uint8_t> flag{0};
    return flag;
}
inline bool IsDirectGraphics() { return DirectGraphicsFlag().load(std::memory_order_relaxed) != 0; }
inline void SetDirectGraphics(bool on) { DirectGraphicsFlag().store(on ? 1 : 0, std::memory_order_relaxed); }

} // namespace Graphic
