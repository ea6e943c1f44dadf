#pragma once
// The camera manager as the frame and the world restart drive it: the camera update
// ("::Ai::Camera") run at loop start and at resume, the per-frame camera task, the frame
// start in the frame's housekeeping and the restart.

#include <atomic>

class CameraManager {
public:
    CameraManager() = default;
    virtual ~CameraManager() = default;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    static CameraManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static CameraManager* SetInstance(CameraManager* m) { return s_instance.exchange(m); }

    // "::Ai::Camera".
    virtual void UpdateCamera() {}
    // The UpdateCamera frame task.
    virtual void Update() {}
    virtual void FrameStart() {}
    virtual void Restart() {}

private:
    static inline std::atomic<CameraManager*> s_instance{nullptr};
};
