#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/substitutemovie.h"
#include "vesk/support/hostmemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vesk;

struct Level {
    VeskTest::LibraryScope library;
    CorePlayer player;
    std::vector<uint8_t> bytes;
    MovieStream movie{&player};

    explicit Level(const std::string& description) {
        std::string error;
        EXPECT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
        player.levelZero = &movie;
        movie.streamFlags |= MovieStream::kLevelMovie;
        movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // The first byte of every queued action block, in order.
    std::string Actions() const {
        std::string out;
        for (uint32_t i = 0; i < player.actions.entries.Count(); ++i)
            out.push_back(static_cast<char>('0' + player.actions.entries[i].code[0]));
        return out;
    }
};

// Three frames; frame k places one object and runs action k.
const char* const kTimelineThreeFrames = R"(
raw 26 0600010001000000
raw 12 00
showframe
raw 26 0600010002000000
raw 12 01
showframe
raw 26 0600010003000000
raw 12 02
showframe
end
)";

TEST(Timeline, LevelMoviePlacesFrameZeroOnce) {
    Level l(kTimelineThreeFrames);
    EXPECT_EQ(l.movie.GotoFrame(0, false), ScriptThread::kStatusOk);
    EXPECT_EQ(l.movie.currentFrame, 0);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kPlace), 1u);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kPlaceRoot), 1u);
    EXPECT_EQ(l.movie.GotoFrame(0, false), ScriptThread::kStatusOk);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kPlace), 1u) << "frame 0 is not played twice";
    EXPECT_EQ(l.Actions(), "0");
    const CharacterDef* rootCharacter = l.movie.FindCharacter(0xFFFE);
    ASSERT_NE(rootCharacter, nullptr);
    EXPECT_EQ(rootCharacter->type, CharacterDef::kRootCharacter);
}

TEST(Timeline, GotoAndStopBackwardsRebuildsAndRunsOnlyTheTargetFrame) {
    Level l(kTimelineThreeFrames);
    l.movie.Play(false);
    EXPECT_EQ(l.movie.GotoFrame(2, false), ScriptThread::kStatusOk);
    EXPECT_EQ(l.Actions(), "012");
    EXPECT_EQ(l.movie.GotoAndStop(1), ScriptThread::kStatusOk);
    EXPECT_EQ(l.movie.currentFrame, 1);
    EXPECT_FALSE(l.movie.threadFlags & ScriptThread::kPlaying);
    EXPECT_EQ(l.Actions(), "0121") << "frame 0's actions are suppressed while seeking";
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kRemoveChildren), 1u);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kFinishRebuild), 1u);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kPlace), 5u) << "frames 0 and 1 placed again";
    EXPECT_FALSE(l.movie.threadFlags & (ScriptThread::kSeeking | ScriptThread::kActionsSuppressed));
    // Forwards with seek: frame 2 only runs its actions.
    EXPECT_EQ(l.movie.GotoAndStop(2), ScriptThread::kStatusOk);
    EXPECT_EQ(l.Actions(), "01212");
}

TEST(Timeline, AdvanceLoopsOrStopsAtTheEnd) {
    {
        Level l(kTimelineThreeFrames);
        l.movie.threadFlags |= ScriptThread::kLoops;
        l.movie.Play(false);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(l.movie.Advance(1, false), ScriptThread::kStatusOk);
        EXPECT_EQ(l.movie.currentFrame, 2);
        EXPECT_EQ(l.movie.Advance(1, false), ScriptThread::kStatusOk) << "End tag, looped to frame 0";
        EXPECT_EQ(l.movie.currentFrame, 0);
        EXPECT_TRUE(l.movie.threadFlags & ScriptThread::kPlaying);
        EXPECT_EQ(l.movie.enterFramePosted, 4);
        EXPECT_EQ(l.Actions(), "0120") << "frame 0's actions run again after the loop";
    }
    {
        Level one("raw 12 05\nshowframe\nend\n");
        one.movie.threadFlags |= ScriptThread::kLoops;
        one.movie.Play(false);
        one.movie.Advance(1, false);
        EXPECT_EQ(one.movie.Advance(1, false), ScriptThread::kStatusEnd);
        EXPECT_FALSE(one.movie.threadFlags & ScriptThread::kPlaying) << "one frame stops instead of looping";
        one.movie.threadFlags |= ScriptThread::kSkipNextAdvance;
        EXPECT_EQ(one.movie.Advance(1, false), ScriptThread::kStatusOk);
        EXPECT_FALSE(one.movie.threadFlags & ScriptThread::kSkipNextAdvance);
        EXPECT_EQ(one.movie.enterFramePosted, 2);
    }
}

TEST(Timeline, ReplayCurrentRebuildsTheFrame) {
    Level l(kTimelineThreeFrames);
    l.movie.GotoFrame(1, false);
    EXPECT_EQ(l.Actions(), "01");
    EXPECT_EQ(l.movie.Advance(1, true), ScriptThread::kStatusOk);
    EXPECT_EQ(l.movie.currentFrame, 1);
    EXPECT_EQ(l.Actions(), "011") << "its actions run again";
}

TEST(Timeline, TimelineOnlyRootDefinesButPlacesNothing) {
    Level l("raw 2 0100000000\nraw 26 0600010001000000\nraw 12 07\nshowframe\nend\n");
    l.movie.timelineOnly = true;
    for (int i = 0; i < 5 && l.movie.DoTag() == ScriptThread::kStatusOk; ++i) {
    }
    EXPECT_NE(l.movie.FindCharacter(1), nullptr);
    EXPECT_EQ(l.player.display.calls.Count(), 0u);
    EXPECT_EQ(l.player.actions.entries.Count(), 0u);
    EXPECT_EQ(l.movie.currentFrame, -1);
    EXPECT_EQ(l.movie.GotoFrame(3, false), ScriptThread::kStatusOk);
}

TEST(Timeline, ActionScript3TagAsksForTheSubstitute) {
    Level l("version 8\nraw 12 01\nshowframe\nraw 82 00\nraw 12 02\nshowframe\nend\n");
    l.movie.Play(false);
    EXPECT_EQ(l.movie.Advance(1, false), ScriptThread::kStatusOk);
    EXPECT_EQ(l.movie.Advance(1, false), ScriptThread::kUnsupportedMovie);
    EXPECT_EQ(l.player.lastError, 15);
    EXPECT_TRUE(l.movie.substituteRequested);
    EXPECT_EQ(l.Actions(), "1") << "nothing after the tag is read";
    // The movie now plays the substitute: its own definitions are gone.
    EXPECT_EQ(l.movie.dataBuffer, Vesk::kSubstituteMovie);
    EXPECT_EQ(l.movie.capacity, Vesk::kSubstituteMovieSize);
    EXPECT_EQ(l.movie.frameCount, 1);
    EXPECT_EQ(l.movie.version, 7);
    EXPECT_EQ(l.movie.framesLoaded, MovieStream::kAllFramesLoaded);
    const uint32_t placedBefore = l.player.display.CountOf(DisplayRoot::kPlace);
    EXPECT_EQ(l.movie.Advance(1, false), ScriptThread::kStatusOk);
    EXPECT_EQ(l.player.display.CountOf(DisplayRoot::kPlace), placedBefore + 1) << "the notice is shown";
    EXPECT_EQ(l.Actions(), "1");
}

TEST(Timeline, PartialDataWaitsAndMalformedStops) {
    VeskTest::LibraryScope library;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SwfGen::Compile(kTimelineThreeFrames, &bytes, &error));
    CorePlayer player;
    MovieStream movie(&player);
    movie.BeginStream(bytes.data(), 40); // frame 0 ends at byte 36
    movie.Play(false);
    EXPECT_EQ(movie.GotoFrame(2, false), ScriptThread::kStatusNotReady);
    EXPECT_EQ(movie.currentFrame, 0);
    movie.DataArrived(static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(movie.GotoFrame(2, false), ScriptThread::kStatusOk);
    EXPECT_EQ(movie.currentFrame, 2);

    std::vector<uint8_t> bad;
    ASSERT_TRUE(SwfGen::Compile("showframe\nraw 5 long\n", &bad, &error));
    bad.back() = 0x80;
    MovieStream broken(&player);
    broken.BeginStream(bad.data(), static_cast<int32_t>(bad.size()));
    broken.Play(false);
    EXPECT_LT(broken.Advance(5, false), 0);
    EXPECT_EQ(broken.currentFrame, 0);
    EXPECT_TRUE(player.badMovie);
    EXPECT_FALSE(broken.threadFlags & ScriptThread::kPlaying);
}

} // namespace
