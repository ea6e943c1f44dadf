#include "kestle/file/videoplayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

class FakePads : public VideoPadInput {
public:
    struct Pad {
        bool connected = true;
        uint32_t owner = kNoOwner;
        uint32_t levels = 0;
    };
    std::vector<Pad> pads;
    int32_t active = kAllPads;
    int refreshes = 0;
    // (pad, button) edges seen by the next update.
    std::set<std::pair<uint32_t, uint32_t>> pressed, released;

    explicit FakePads(uint32_t count) : pads(count) {}

    uint32_t GetPadCount() const override { return uint32_t(pads.size()); }
    int32_t GetActivePad() const override { return active; }
    void RefreshPads() override { ++refreshes; }
    bool IsPadConnected(uint32_t pad) const override { return pads[pad].connected; }
    bool WasButtonPressed(uint32_t pad, uint32_t button, uint32_t owner) const override {
        return Answers(pad, owner) && pressed.count({pad, button});
    }
    bool WasButtonReleased(uint32_t pad, uint32_t button, uint32_t owner) const override {
        return Answers(pad, owner) && released.count({pad, button});
    }
    uint32_t GetPadOwner(uint32_t pad) const override { return pads[pad].owner; }
    void SetPadOwner(uint32_t pad, uint32_t owner) override { pads[pad].owner = owner; }
    uint32_t GetPadOwnerLevels(uint32_t pad) const override { return pads[pad].levels; }
    void SetPadOwnerLevels(uint32_t pad, uint32_t levels) override { pads[pad].levels = levels; }

private:
    bool Answers(uint32_t pad, uint32_t owner) const {
        return pads[pad].owner == kNoOwner || pads[pad].owner == owner;
    }
};

class FakeEvents : public VideoEventSink {
public:
    std::vector<int32_t> states;
    void PostVideoState(int32_t state) override { states.push_back(state); }
};

class FakeClock : public VideoClock {
public:
    float step = 0.0f;
    bool paused = false;
    float GetLastStepSeconds() const override { return step; }
    bool IsEnginePaused() const override { return paused; }
};

// A codec that plays nothing: its time and rate are set by the test.
class FakePlayer : public VideoPlayer {
public:
    using VideoPlayer::Open;

    FakePlayer(VideoPadInput* pads, VideoEventSink* events, const VideoClock* clock)
        : VideoPlayer(pads, events, clock) {}

    std::vector<std::string> calls;
    bool openResult = true;
    float timeMs = 0.0f;
    float rate = 30.0f;
    float durationMs = 60000.0f;

    bool Open() override {
        calls.push_back(std::string("Open ") + GetPath().CStr());
        return openResult;
    }
    void Step() override { calls.push_back("Step"); }
    void Pause() override { calls.push_back("Pause"); }
    void Resume() override { calls.push_back("Resume"); }
    void Close() override { calls.push_back("Close"); }
    void Seek(int32_t frame) override { calls.push_back("Seek " + std::to_string(frame)); }
    float GetDuration() override { return durationMs; }
    float GetFrameRate() override { return rate; }
    float GetCurrentTime() override { return timeMs; }
};

struct Rig {
    FakePads pads{2};
    FakeEvents events;
    FakeClock clock;
    FakePlayer player{&pads, &events, &clock};
    int target = 0;

    Rig() { player.SetOutputTarget(&target); }

    // Opens and starts a video, then clears the logs.
    void StartVideo() {
        player.Open("intro.bik", 3);
        player.Play(0, 0);
        player.Update();
        player.calls.clear();
        events.states.clear();
    }
};

TEST(VideoPlayer, StateEventsFollowOpenPlayPauseResumeStop) {
    Rig rig;
    VideoPlayer& p = rig.player;
    EXPECT_EQ(p.GetState(), VideoPlayer::kStopped);
    EXPECT_EQ(p.GetSettledState(), VideoPlayer::kStopped);

    // Without an output target the commands wait.
    p.SetOutputTarget(nullptr);
    p.Open("intro.bik", 7);
    EXPECT_EQ(p.GetSettledState(), VideoPlayer::kNoState);
    p.Update();
    EXPECT_TRUE(rig.events.states.empty());
    p.SetOutputTarget(&rig.target);

    p.Update();
    EXPECT_STREQ(p.GetPath().CStr(), "videos\\intro.bik");
    EXPECT_EQ(p.GetParameter(), 7);
    EXPECT_EQ(p.GetSettledState(), VideoPlayer::kOpened);
    p.Play(0, 0);
    p.Update();
    p.PostCommand(VideoPlayer::kPause, nullptr, 0);
    p.Update();
    EXPECT_TRUE(p.GetFade().frozen);
    p.Play(0, 0);
    p.Update();
    EXPECT_FALSE(p.GetFade().frozen);
    p.Stop();
    p.Update();
    EXPECT_FALSE(p.GetFade().enabled);

    EXPECT_EQ(rig.events.states, (std::vector<int32_t>{1, 2, 3, 2, 4}));
    EXPECT_EQ(rig.player.calls, (std::vector<std::string>{"Close", "Open videos\\intro.bik", "Step",
                                                          "Pause", "Step", "Resume", "Step", "Close"}));
    EXPECT_EQ(p.GetSettledState(), VideoPlayer::kStopped);
}

TEST(VideoPlayer, CommandsThatDoNothing) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.Play(0, 0);  // not opened
    p.Update();
    p.Open("", 0);  // empty name: ignored when executed
    p.Update();
    p.PostCommand(VideoPlayer::kPause, nullptr, 0);  // only a playing video pauses
    p.Update();
    EXPECT_TRUE(rig.events.states.empty());
    EXPECT_TRUE(p.calls.empty());
    EXPECT_EQ(p.GetState(), VideoPlayer::kStopped);

    p.openResult = false;  // a failed open ends the video
    p.Open("missing.bik", 0);
    p.Update();
    EXPECT_TRUE(p.IsEnded());
    EXPECT_EQ(p.GetState(), VideoPlayer::kStopped);
}

TEST(VideoPlayer, ReplayReopensTheCurrentPathFromTheStart) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.Open("a.bik", 4);
    p.Play(30, 90);
    p.Update();
    EXPECT_EQ(p.GetEndTime(), 2000);  // 60 frames at 30 per second
    p.Stop();
    p.Update();
    p.calls.clear();
    p.Replay();
    p.Update();
    EXPECT_EQ(p.GetParameter(), 4);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"Close", "Open videos\\a.bik", "Step"}));  // no Seek
    EXPECT_EQ(p.GetState(), VideoPlayer::kPlaying);
}

TEST(VideoPlayer, FadeCurveAtSampleTimes) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.SetFadeLengths(1000, 1000);
    p.durationMs = 5000.0f;
    rig.StartVideo();
    struct Sample {
        float timeMs;
        int32_t mode;
        float value;
    };
    const Sample samples[] = {
        {0, VideoFade::kFadeIn, 0.0f},     {250, VideoFade::kFadeIn, 0.25f},
        {500, VideoFade::kFadeIn, 0.5f},   {1000, VideoFade::kFadeIn, 1.0f},
        {1500, VideoFade::kFadeIn, 1.0f},  {4000, VideoFade::kFadeIn, 1.0f},
        {4200, VideoFade::kFadeOut, 1.0f},  // passed duration - fade-out: starts here
        {4450, VideoFade::kFadeOut, 0.75f}, {4950, VideoFade::kFadeOut, 0.25f},
        {5200, VideoFade::kFadeOut, 0.0f},  // ratio 1: value 0
        {5300, VideoFade::kFadeOut, 0.0f},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.timeMs);
        p.timeMs = s.timeMs;
        p.Update();
        EXPECT_EQ(p.GetFade().mode, s.mode);
        EXPECT_NEAR(p.GetFade().value, s.value, 1e-5);
    }
    EXPECT_FALSE(p.IsEnded());  // no end time: the video layer ends it on the codec's end
}

TEST(VideoPlayer, SkipNeedsPressThenRelease) {
    struct Case {
        const char* name;
        bool quickSkip;
        int32_t activePad;
        bool pad1Connected;
        std::vector<std::tuple<bool, uint32_t, uint32_t>> edges;  // per update: press?, pad, button
        bool ended;
    };
    const Case cases[] = {
        {"press only", false, VideoPadInput::kAllPads, true, {{true, 0, 3}, {true, 0, 3}}, false},
        {"release only", false, VideoPadInput::kAllPads, true, {{false, 0, 3}}, false},
        {"press then release", false, VideoPadInput::kAllPads, true, {{true, 1, 0}, {false, 1, 13}}, true},
        {"button 14 is no skip button", false, VideoPadInput::kAllPads, true, {{true, 0, 14}, {false, 0, 14}}, false},
        {"quick skip: other buttons ignored", true, VideoPadInput::kAllPads, true, {{true, 0, 3}, {false, 0, 3}}, false},
        {"quick skip: button 9", true, VideoPadInput::kAllPads, true, {{true, 0, 9}, {false, 0, 9}}, true},
        {"inactive pad ignored", false, 0, true, {{true, 1, 2}, {false, 1, 2}}, false},
        {"active pad answers", false, 1, true, {{true, 1, 2}, {false, 1, 2}}, true},
        {"disconnected pad ignored", false, VideoPadInput::kAllPads, false, {{true, 1, 2}, {false, 1, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FakePlayer& p = rig.player;
        p.SetSkipFlags(true, c.quickSkip);
        rig.StartVideo();
        p.SetRefreshPads(true);
        rig.pads.active = c.activePad;
        rig.pads.pads[1].connected = c.pad1Connected;
        for (const auto& [press, pad, button] : c.edges) {
            rig.pads.pressed.clear();
            rig.pads.released.clear();
            (press ? rig.pads.pressed : rig.pads.released).insert({pad, button});
            p.Update();
        }
        EXPECT_EQ(p.IsEnded(), c.ended);
        EXPECT_EQ(rig.pads.refreshes, int(c.edges.size()));
    }
}

TEST(VideoPlayer, SkipIsConsideredOnlyWhenFullyVisible) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.SetSkipFlags(true, false);
    p.SetFadeLengths(1000, -1);
    rig.StartVideo();
    rig.pads.pressed.insert({0, 1});
    p.timeMs = 500;  // half faded in: the press is not seen
    p.Update();
    EXPECT_FALSE(p.IsSkipArmed());
    rig.pads.pressed.clear();
    rig.pads.released.insert({0, 1});
    p.timeMs = 1000;
    p.Update();
    EXPECT_FALSE(p.IsEnded());
    rig.pads.released.clear();
    rig.pads.pressed.insert({0, 1});
    p.Update();
    EXPECT_TRUE(p.IsSkipArmed());
    p.Open("next.bik", 0);  // posting an open disarms the skip
    EXPECT_FALSE(p.IsSkipArmed());
}

TEST(VideoPlayer, SkipWithFadeOutEndsAfterTheFade) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.SetSkipFlags(true, true);
    p.SetFadeLengths(-1, 500);
    rig.StartVideo();
    p.timeMs = 9900;
    rig.pads.pressed.insert({0, VideoPlayer::kQuickSkipButton});
    p.Update();
    rig.pads.pressed.clear();
    rig.pads.released.insert({0, VideoPlayer::kQuickSkipButton});
    p.timeMs = 10000;
    p.Update();
    EXPECT_EQ(p.GetEndTime(), 10500);
    EXPECT_EQ(p.GetFade().mode, VideoFade::kFadeOut);
    EXPECT_FLOAT_EQ(p.GetFade().value, 1.0f);
    EXPECT_FALSE(p.IsQuickSkip());
    EXPECT_FALSE(p.IsEnded());
    rig.pads.released.clear();

    // With an end time set the fade follows the engine clock, not the codec.
    p.timeMs = 0;
    rig.clock.step = 0.125f;
    const float values[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float v : values) {
        p.Update();
        EXPECT_NEAR(p.GetFade().value, v, 1e-5);
        EXPECT_FALSE(p.IsEnded());
    }
    p.Update();  // 10625 > 10500
    EXPECT_TRUE(p.IsEnded());
}

TEST(VideoPlayer, EndTimeWaitsWhileTheEngineIsPaused) {
    Rig rig;
    FakePlayer& p = rig.player;
    p.SetPauseAwareEnd(true);
    p.Open("a.bik", 0);
    p.Play(0, 30);  // one second
    p.Update();
    rig.clock.step = 0.6f;
    rig.clock.paused = true;
    p.Update();
    p.Update();
    EXPECT_FALSE(p.IsEnded());
    rig.clock.paused = false;
    p.Update();
    EXPECT_TRUE(p.IsEnded());
}

TEST(VideoPlayer, PadsAreTakenWhilePlayingAndGivenBack) {
    Rig rig;
    rig.pads.pads.resize(3);
    FakePlayer p(&rig.pads, &rig.events, &rig.clock);
    p.SetOutputTarget(&rig.target);
    rig.pads.pads[0].owner = 69;
    rig.pads.pads[0].levels = 2;
    rig.pads.pads[2].owner = VideoPlayer::kPadOwner;
    rig.pads.pads[2].levels = 1;
    auto owners = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (const auto& pad : rig.pads.pads)
            v.push_back({pad.owner, pad.levels});
        return v;
    };
    using V = std::vector<std::pair<uint32_t, uint32_t>>;

    // Opening gives back one level of owner 52 whoever took it (pad 2).
    p.Open("a.bik", 0);
    p.Play(0, 0);
    p.Update();
    EXPECT_EQ(owners(), (V{{52, 1}, {52, 1}, {52, 1}}));
    p.PostCommand(VideoPlayer::kPause, nullptr, 0);
    p.Play(0, 0);  // resuming keeps the pads it holds
    p.Update();
    EXPECT_EQ(owners(), (V{{52, 1}, {52, 1}, {52, 1}}));
    p.Stop();
    p.Update();
    EXPECT_EQ(owners(), (V{{69, 2}, {0, 0}, {0, 0}}));

    // An owner that took the pad meanwhile keeps it; the saved owner is forgotten.
    p.Open("a.bik", 0);
    p.Play(0, 0);
    p.Update();
    rig.pads.pads[0] = {true, 77, 1};
    p.Stop();
    p.Update();
    EXPECT_EQ(owners(), (V{{77, 1}, {0, 0}, {0, 0}}));
}

TEST(VideoPlayer, VolumeInDecibels) {
    struct Case {
        float db;
        int32_t stored;
        float back;
    };
    const Case cases[] = {
        {-6.0f, 16423, -6.0f}, {-100.0f, 0, -96.0f}, {-96.0f, 0, -96.0f}, {0.0f, 32768, 0.0f},
        {3.0f, 32768, 0.0f},   {-20.0f, 3277, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        VideoPlayer::SetVolumeDecibels(c.db);
        EXPECT_EQ(VideoPlayer::GetVolume(), c.stored);
        EXPECT_NEAR(VideoPlayer::GetVolumeDecibels(), c.back, 0.01);
    }
    VideoPlayer::SetVolumeDecibels(0.0f);
}

TEST(VideoPlayer, CommandsPostedFromSeveralThreadsAllRun) {
    Rig rig;
    FakePlayer& p = rig.player;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        rig.events.states.clear();
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t) {
            posters.emplace_back([&p] {
                for (int i = 0; i < 50; ++i) {
                    p.Open("a.bik", i);
                    p.Play(0, 0);
                    p.Stop();
                    p.Replay();
                }
            });
        }
        for (int i = 0; i < 200; ++i)
            p.Update();
        for (std::thread& t : posters)
            t.join();
        p.Stop();
        p.Update();
        EXPECT_EQ(p.GetSettledState(), VideoPlayer::kStopped);
        EXPECT_FALSE(rig.events.states.empty());
        EXPECT_EQ(rig.pads.pads[0].owner, VideoPadInput::kNoOwner);
        EXPECT_EQ(rig.pads.pads[0].levels, 0u);
    }
}

} // namespace
