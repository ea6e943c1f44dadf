#include "kestle/file/videoplayer.h"

#include "kestle/file/language.h"
#include "kestle/thread/scopedlock.h"

#include <atomic>
#include <cmath>

namespace {

// Decibels at or below this are silence.
constexpr float kSilenceDecibels = -96.0f;
// A fade value this close to 1 counts as fully visible.
constexpr float kVisibleTolerance = 0.0005f;

std::atomic<int32_t> g_videoVolume{VideoPlayer::kFullVolume};

} // namespace

void VideoFade::Advance(float timeMs) {
    if (!enabled || frozen)
        return;
    if (timeMs >= 0.0f)
        currentMs = timeMs;
    else if (clock)
        currentMs += clock->GetLastStepSeconds() * 1000.0f;
    float elapsed = currentMs - startMs;
    float length = float(durationMs);
    switch (mode) {
    case kFadeIn: {
        float ratio = length > 0.0f ? elapsed / length : 1.0f;
        value = ratio < 1.0f ? ratio : 1.0f;
        break;
    }
    case kFadeOut: {
        float ratio = length > 0.0f ? elapsed / length : 2.0f;
        value = ratio <= 1.0f ? 1.0f - ratio : 0.0f;
        break;
    }
    case kFull: value = 1.0f; break;
    default: break;
    }
}

void VideoFade::Start(int32_t fadeMode, int64_t lengthMs, float fromValue) {
    mode = fadeMode;
    durationMs = lengthMs;
    startMs = currentMs;
    value = fromValue;
}

VideoPlayer::VideoPlayer(VideoPadInput* input, VideoEventSink* events, const VideoClock* clock)
    : m_input(input), m_events(events) {
    m_fade.clock = clock;
    uint32_t pads = m_input ? m_input->GetPadCount() : 0;
    // A pad count the arrays cannot hold leaves them short; the pad loops stop
    // at their size.
    m_savedOwners.ResizeFill(pads, VideoPadInput::kNoOwner);
    m_savedLevels.ResizeFill(pads, 0);
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::AppendCommand(int32_t kind, const char* path, int32_t parameter) {
    Command command;
    command.kind = kind;
    command.path.Assign(path);
    command.parameter = parameter;
    m_commands.PushBack(command);
}

void VideoPlayer::PostCommand(int32_t kind, const char* path, int32_t parameter) {
    Kestle::ScopedLock hold(&m_lock);
    AppendCommand(kind, path, parameter);
}

void VideoPlayer::Open(const char* name, int32_t parameter) {
    // No name gives an empty path, which the update ignores.
    String path;
    if (name && *name) {
        path.Assign(System::kVideoFolder);
        path.Append(name);
    }
    Kestle::ScopedLock hold(&m_lock);
    AppendCommand(kOpen, path.Data(), parameter);
    m_skipArmed = false;
}

void VideoPlayer::Play(int32_t firstFrame, int32_t lastFrame) {
    Kestle::ScopedLock hold(&m_lock);
    m_firstFrame = firstFrame;
    m_lastFrame = lastFrame;
    AppendCommand(kPlay, nullptr, 0);
}

void VideoPlayer::Stop() {
    PostCommand(kStop, nullptr, 0);
}

void VideoPlayer::Replay() {
    Kestle::ScopedLock hold(&m_lock);
    AppendCommand(kOpen, m_path.Data(), m_parameter);
    m_firstFrame = 0;
    m_lastFrame = 0;
    AppendCommand(kPlay, nullptr, 0);
}

int32_t VideoPlayer::GetSettledState() {
    Kestle::ScopedLock hold(&m_lock);
    return m_commands.IsEmpty() && !m_processing ? m_state : int32_t(kNoState);
}

void VideoPlayer::SetState(int32_t state) {
    if (state == m_state)
        return;
    m_state = state;
    if (m_events)
        m_events->PostVideoState(state);
}

void VideoPlayer::Update() {
    m_fade.Advance(m_endTime == -1 ? GetCurrentTime() : -1.0f);

    if (m_target) {
        SmallArray<Command> commands;
        {
            Kestle::ScopedLock hold(&m_lock);
            commands.Swap(m_commands);
            m_processing = !commands.IsEmpty();
        }
        for (const Command& c : commands) {
            switch (c.kind) {
            case kOpen: OpenFile(c); break;
            case kPlay: StartPlay(); break;
            case kPause: ExecutePause(); break;
            case kStop: ExecuteStop(); break;
            default: break;
            }
        }
        Kestle::ScopedLock hold(&m_lock);
        m_processing = false;
    }

    if (m_state == kPlaying || m_state == kPaused) {
        Step();
        if (!m_ended)
            CheckSkip();
        if (!m_ended)
            CheckEnd();
    }
}

void VideoPlayer::OpenFile(const Command& command) {
    RestorePads();
    if (command.path.IsEmpty())
        return;
    {
        // Replay reads the path and parameter from other threads.
        Kestle::ScopedLock hold(&m_lock);
        m_path.Assign(command.path.Data());
    }
    Close();
    {
        Kestle::ScopedLock hold(&m_lock);
        m_parameter = command.parameter;
    }
    if (Open())
        SetState(kOpened);
    else
        m_ended = true;
}

void VideoPlayer::StartPlay() {
    int32_t first, last;
    {
        Kestle::ScopedLock hold(&m_lock);
        first = m_firstFrame;
        last = m_lastFrame;
    }
    if (m_state == kOpened) {
        m_fade.enabled = 1;
        m_fade.frozen = 0;
        m_fade.startMs = 0.0f;
        m_fade.currentMs = 0.0f;
        if (m_fadeInLength > 0) {
            m_fade.Start(VideoFade::kFadeIn, m_fadeInLength, 0.0f);
        } else {
            m_fade.mode = VideoFade::kNone;
            m_fade.value = 1.0f;
        }
        if (first != 0)
            Seek(first);
        float rate = GetFrameRate();
        if (first < last && rate > 0.0f)
            m_endTime = int32_t(1000.0 / double(rate) * double(last - first));
        SetState(kPlaying);
        TakePads();
    } else if (m_state == kPaused) {
        // The pads are still held from the start of play: Pause keeps them.
        Resume();
        m_fade.frozen = 0;
        SetState(kPlaying);
    }
}

void VideoPlayer::ExecutePause() {
    if (m_state != kPlaying)
        return;
    Pause();
    m_fade.frozen = 1;
    SetState(kPaused);
}

void VideoPlayer::ExecuteStop() {
    Close();
    m_fade.enabled = 0;
    SetState(kStopped);
    RestorePads();
}

void VideoPlayer::StartFadeOut() {
    m_fade.Start(VideoFade::kFadeOut, m_fadeOutLength, 1.0f);
}

void VideoPlayer::CheckSkip() {
    bool visible = std::fabs(m_fade.value - 1.0f) <= kVisibleTolerance;
    if (!m_quickSkip && !(m_skipWhenVisible && visible))
        return;
    if (!m_input)
        return;
    if (m_refreshPads)
        m_input->RefreshPads();

    uint32_t padCount = m_input->GetPadCount();
    int32_t active = m_input->GetActivePad();
    uint32_t firstPad = 0;
    uint32_t endPad = padCount;
    if (active != VideoPadInput::kAllPads) {
        firstPad = uint32_t(active);
        endPad = firstPad < padCount ? firstPad + 1 : firstPad;
    }
    uint32_t firstButton = m_quickSkip ? kQuickSkipButton : 0;
    uint32_t endButton = m_quickSkip ? kQuickSkipButton + 1 : kSkipButtonCount;

    bool triggered = false;
    for (uint32_t pad = firstPad; pad < endPad && !triggered; ++pad) {
        if (!m_input->IsPadConnected(pad))
            continue;
        for (uint32_t button = firstButton; button < endButton; ++button) {
            if (m_input->WasButtonPressed(pad, button, kPadOwner))
                m_skipArmed = true;
            if (m_skipArmed && m_input->WasButtonReleased(pad, button, kPadOwner)) {
                triggered = true;
                break;
            }
        }
    }
    if (!triggered)
        return;

    m_skipArmed = false;
    if (m_fadeOutLength > 0) {
        m_endTime = int32_t(m_fade.currentMs) + m_fadeOutLength;
        StartFadeOut();
        m_quickSkip = false;
    } else {
        m_ended = true;
    }
}

void VideoPlayer::CheckEnd() {
    if (m_pauseAwareEnd && m_fade.clock && m_fade.clock->IsEnginePaused())
        return;
    float now = m_fade.currentMs;
    if (m_fadeOutLength > 0 && m_fade.mode != VideoFade::kFadeOut && m_fade.mode != VideoFade::kFull &&
        now > GetDuration() - float(m_fadeOutLength)) {
        StartFadeOut();
    }
    if (m_quickSkip && m_fade.mode == VideoFade::kFadeOut) {
        m_fade.mode = VideoFade::kFull;
        m_fade.value = 1.0f;
    }
    if (m_endTime != -1 && now > float(m_endTime))
        m_ended = true;
}

void VideoPlayer::TakePads() {
    if (!m_input)
        return;
    uint32_t pads = m_input->GetPadCount();
    if (pads > m_savedOwners.GetSize() || pads > m_savedLevels.GetSize())
        pads = m_savedOwners.GetSize() < m_savedLevels.GetSize() ? m_savedOwners.GetSize() : m_savedLevels.GetSize();
    for (uint32_t pad = 0; pad < pads; ++pad) {
        uint32_t owner = m_input->GetPadOwner(pad);
        if (owner != kPadOwner) {
            m_savedOwners[pad] = owner;
            m_savedLevels[pad] = m_input->GetPadOwnerLevels(pad);
            m_input->SetPadOwnerLevels(pad, 0);
            m_input->SetPadOwner(pad, VideoPadInput::kNoOwner);
            owner = VideoPadInput::kNoOwner;
        }
        if (owner == VideoPadInput::kNoOwner || owner == kPadOwner) {
            m_input->SetPadOwner(pad, kPadOwner);
            m_input->SetPadOwnerLevels(pad, m_input->GetPadOwnerLevels(pad) + 1);
        }
    }
}

void VideoPlayer::RestorePads() {
    if (!m_input)
        return;
    uint32_t pads = m_input->GetPadCount();
    if (pads > m_savedOwners.GetSize() || pads > m_savedLevels.GetSize())
        pads = m_savedOwners.GetSize() < m_savedLevels.GetSize() ? m_savedOwners.GetSize() : m_savedLevels.GetSize();
    for (uint32_t pad = 0; pad < pads; ++pad) {
        if (m_input->GetPadOwner(pad) == kPadOwner) {
            uint32_t levels = m_input->GetPadOwnerLevels(pad);
            levels = levels > 0 ? levels - 1 : 0;
            m_input->SetPadOwnerLevels(pad, levels);
            if (levels == 0)
                m_input->SetPadOwner(pad, VideoPadInput::kNoOwner);
        }
        uint32_t saved = m_savedOwners[pad];
        if (saved != VideoPadInput::kNoOwner) {
            uint32_t owner = m_input->GetPadOwner(pad);
            if (owner == VideoPadInput::kNoOwner || owner == saved) {
                m_input->SetPadOwner(pad, saved);
                m_input->SetPadOwnerLevels(pad, m_input->GetPadOwnerLevels(pad) + m_savedLevels[pad]);
            }
            m_savedOwners[pad] = VideoPadInput::kNoOwner;
            m_savedLevels[pad] = 0;
        }
    }
}

void VideoPlayer::SetVolumeDecibels(float decibels) {
    double linear;
    if (decibels <= kSilenceDecibels)
        linear = 0.0;
    else if (decibels >= 0.0f)
        linear = 1.0;
    else
        linear = std::pow(10.0, double(decibels) / 20.0);
    g_videoVolume.store(int32_t(std::lround(linear * kFullVolume)), std::memory_order_relaxed);
}

float VideoPlayer::GetVolumeDecibels() {
    double linear = double(g_videoVolume.load(std::memory_order_relaxed)) / kFullVolume;
    if (linear <= 0.0)
        return kSilenceDecibels;
    if (linear >= 1.0)
        return 0.0f;
    double db = 20.0 * std::log10(linear);
    return db < kSilenceDecibels ? kSilenceDecibels : float(db);
}

int32_t VideoPlayer::GetVolume() {
    return g_videoVolume.load(std::memory_order_relaxed);
}
