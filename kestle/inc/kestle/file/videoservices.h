#pragma once
// What the video player needs of the engine around it: the pads of the input
// manager, the event manager's post and the engine clock. The input manager,
// the event manager and the clock implement these; tests use fakes.

#include <cstdint>

// Pads by index, with their exclusive-use owner word and take count.
class VideoPadInput {
public:
    static constexpr uint32_t kNoOwner = 0;
    static constexpr int32_t kAllPads = -1;

    virtual ~VideoPadInput() = default;

    virtual uint32_t GetPadCount() const = 0;
    // The one pad that answers, or kAllPads when no single pad is chosen.
    virtual int32_t GetActivePad() const = 0;
    virtual void RefreshPads() = 0;
    virtual bool IsPadConnected(uint32_t pad) const = 0;
    // Edges seen by the given owner since the last refresh; false for a pad
    // taken by another owner.
    virtual bool WasButtonPressed(uint32_t pad, uint32_t button, uint32_t owner) const = 0;
    virtual bool WasButtonReleased(uint32_t pad, uint32_t button, uint32_t owner) const = 0;

    virtual uint32_t GetPadOwner(uint32_t pad) const = 0;
    virtual void SetPadOwner(uint32_t pad, uint32_t owner) = 0;
    virtual uint32_t GetPadOwnerLevels(uint32_t pad) const = 0;
    virtual void SetPadOwnerLevels(uint32_t pad, uint32_t levels) = 0;
};

// Queues a video state event (one 32-bit state) for the video player manager;
// dispatch happens later, on the event manager's terms.
class VideoEventSink {
public:
    virtual ~VideoEventSink() = default;
    virtual void PostVideoState(int32_t state) = 0;
};

class VideoClock {
public:
    virtual ~VideoClock() = default;
    // Length of the engine clock's last step.
    virtual float GetLastStepSeconds() const = 0;
    virtual bool IsEnginePaused() const = 0;
};
