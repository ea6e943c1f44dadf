#pragma once
// The codec-independent part of video playback: commands posted from any thread
// and run on the owner's update, playback states and their events, fades,
// skipping with a pad button, taking the pads while a video plays, and the
// global video volume. The video layer derives the player over its codec.

#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"
#include "kestle/file/videoservices.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

// Fade of the picture, advanced by the codec's time or by the engine clock.
struct VideoFade {
    enum Mode : int32_t { kNone = 0, kFadeIn = 1, kFadeOut = 2, kFull = 3 };

    int64_t durationMs = 0;
    float startMs = 0.0f;
    uint8_t enabled = 1;
    uint8_t frozen = 0;
    float currentMs = 0.0f;
    float value = 1.0f;
    int32_t mode = kNone;
    const VideoClock* clock = nullptr;

    // Moves the current time to timeMs, or by the clock's last step when timeMs
    // is negative, then recomputes the value; nothing while disabled or frozen.
    void Advance(float timeMs);
    // Starts a fade of the given mode and length at the current time.
    void Start(int32_t fadeMode, int64_t lengthMs, float fromValue);
};

class VideoPlayer {
public:
    enum State : int32_t { kNoState = 0, kOpened = 1, kPlaying = 2, kPaused = 3, kStopped = 4 };
    enum CommandKind : int32_t { kOpen = 1, kPlay = 2, kPause = 3, kStop = 4 };

    // The input owner id of the player while it holds the pads.
    static constexpr uint32_t kPadOwner = 52;
    static constexpr uint32_t kQuickSkipButton = 9;
    static constexpr uint32_t kSkipButtonCount = 14;
    // Full global video volume (units of 1/32768).
    static constexpr int32_t kFullVolume = 32768;

    struct Command {
        int32_t kind = 0;
        String path;
        int32_t parameter = 0;
    };

    VideoPlayer(VideoPadInput* input, VideoEventSink* events, const VideoClock* clock);
    virtual ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Posting operations: any thread, under the queue lock.
    // Posts Open of "videos\" + name; an empty name posts an empty path.
    void Open(const char* name, int32_t parameter);
    void Play(int32_t firstFrame, int32_t lastFrame);
    void Stop();
    void Replay();
    // The video layer's way to post any command kind (Pause has no poster of its own).
    void PostCommand(int32_t kind, const char* path, int32_t parameter);

    // Once per engine update, on the owning thread.
    void Update();

    // The state when no command is queued or running, else kNoState.
    int32_t GetSettledState();

    static void SetVolumeDecibels(float decibels);
    static float GetVolumeDecibels();
    static int32_t GetVolume();

    // Codec operations of the video layer.
    virtual bool Open() = 0;  // opens the current path
    virtual void Step() = 0;  // decodes and presents one update
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Close() = 0;
    virtual void Seek(int32_t frame) = 0;
    virtual float GetDuration() { return 0.0f; }     // ms
    virtual float GetFrameRate() { return 0.0f; }    // frames per second
    virtual float GetCurrentTime() { return 0.0f; }  // ms
    virtual void SetSoundTracks(int32_t, int32_t) {}
    virtual bool QueryLayer() { return false; }
    virtual void OnLayerEvent(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void OnLayerHook1() {}
    virtual void OnLayerHook2() {}
    virtual void OnLayerHook3() {}
    virtual void OnLayerHook4() {}
    virtual bool Exists(const char*) { return true; }

    int32_t GetState() const { return m_state; }
    const String& GetPath() const { return m_path; }
    bool IsEnded() const { return m_ended; }
    bool IsSkipArmed() const { return m_skipArmed; }
    int32_t GetEndTime() const { return m_endTime; }
    void SetEndTime(int32_t ms) { m_endTime = ms; }
    const VideoFade& GetFade() const { return m_fade; }

    // Settings of the video layer.
    void SetOutputTarget(void* target) { m_target = target; }
    void SetFadeLengths(int32_t fadeInMs, int32_t fadeOutMs) {
        m_fadeInLength = fadeInMs;
        m_fadeOutLength = fadeOutMs;
    }
    void SetSkipFlags(bool skipWhenVisible, bool quickSkip) {
        m_skipWhenVisible = skipWhenVisible;
        m_quickSkip = quickSkip;
    }
    bool IsQuickSkip() const { return m_quickSkip; }
    void SetPauseAwareEnd(bool on) { m_pauseAwareEnd = on; }
    void SetRefreshPads(bool on) { m_refreshPads = on; }
    void SetLoop(bool on) { m_loop = on; }
    bool IsLoop() const { return m_loop; }
    void SetCodecEnded(bool on) { m_codecEnded = on; }
    bool IsCodecEnded() const { return m_codecEnded; }
    void SetEnded(bool on) { m_ended = on; }
    int32_t GetParameter() const { return m_parameter; }
    void SetSoundTrack(int32_t track) { m_soundTrack = track; }
    int32_t GetSoundTrack() const { return m_soundTrack; }
    void SetLayerValue(int32_t value) { m_layerValue = value; }
    int32_t GetLayerValue() const { return m_layerValue; }

protected:
    void SetState(int32_t state);

private:
    void OpenFile(const Command& command);
    void StartPlay();
    void ExecutePause();
    void ExecuteStop();
    void CheckSkip();
    void CheckEnd();
    // Appends under the lock held by the caller.
    void AppendCommand(int32_t kind, const char* path, int32_t parameter);
    void StartFadeOut();
    void TakePads();
    void RestorePads();

    int32_t m_state = kStopped;
    String m_path;
    bool m_loop = false;
    bool m_codecEnded = false;
    bool m_ended = false;
    Kestle::CriticalSection m_lock;
    SmallArray<Command> m_commands;
    bool m_processing = false;
    bool m_skipWhenVisible = false;
    std::atomic<bool> m_skipArmed{false};  // cleared by Open on any thread
    int32_t m_parameter = 0;
    int32_t m_endTime = -1;
    int32_t m_fadeInLength = -1;
    int32_t m_fadeOutLength = -1;
    int32_t m_soundTrack = -1;
    int32_t m_layerValue = 0;
    bool m_quickSkip = false;
    bool m_pauseAwareEnd = false;
    bool m_refreshPads = false;
    VideoFade m_fade;
    int32_t m_firstFrame = 0;
    int32_t m_lastFrame = 0;
    void* m_target = nullptr;
    // Per pad: the owner replaced while the player holds the pads, and its levels.
    SmallArray<uint32_t> m_savedOwners;
    SmallArray<uint32_t> m_savedLevels;

    VideoPadInput* m_input;
    VideoEventSink* m_events;
};
