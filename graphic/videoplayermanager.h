#pragma once
// The video player manager as the frame sees it: one update per engine frame. Headless
// here; the video layer overrides the update.

#include <atomic>

class VideoPlayerManager {
public:
    VideoPlayerManager() = default;
    virtual ~VideoPlayerManager() = default;
    VideoPlayerManager(const VideoPlayerManager&) = delete;
    VideoPlayerManager& operator=(const VideoPlayerManager&) = delete;

    // Null until installed; returns the previous one. Not owned.
    static VideoPlayerManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static VideoPlayerManager* SetInstance(VideoPlayerManager* manager) { return s_instance.exchange(manager); }

    virtual void Update() {}

private:
    static inline std::atomic<VideoPlayerManager*> s_instance{nullptr};
};
