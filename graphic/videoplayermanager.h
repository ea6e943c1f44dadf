#pragma once
// The video player manager as the frame and the main window see it: one update per
// engine frame, and the full-motion video's player state, which losing and regaining
// activation pause and resume. Headless here (no video ever plays); the video layer
// overrides it.

#include <atomic>
#include <cstdint>

class VideoPlayerManager {
public:
    // Player states.
    static constexpr int32_t kPausedByDeactivation = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kPlaying = 2;
    static constexpr int32_t kPaused = 3;

    VideoPlayerManager() = default;
    virtual ~VideoPlayerManager() = default;
    VideoPlayerManager(const VideoPlayerManager&) = delete;
    VideoPlayerManager& operator=(const VideoPlayerManager&) = delete;

    // Null until installed; returns the previous one. Not owned.
    static VideoPlayerManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static VideoPlayerManager* SetInstance(VideoPlayerManager* manager) { return s_instance.exchange(manager); }

    virtual void Update() {}

    virtual int32_t GetPlayerState() { return kIdle; }
    // Playing -> paused.
    virtual void PauseVideo() {}
    // Continues a video paused by deactivation.
    virtual void ResumeVideo() {}
    // Starts a paused video's playback again.
    virtual void RestartVideo() {}

private:
    static inline std::atomic<VideoPlayerManager*> s_instance{nullptr};
};
