#include "vesk/movie/moviestream.h"

#include "vesk/core/coreplayer.h"
#include "vesk/support/hostmemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vesk::CorePlayer;
using Vesk::MovieStream;

std::vector<uint8_t> Movie(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
    return bytes;
}

const char* const kThreeFrames = R"(
version 7
rect 0 11000 0 8000
rate 0x0C00
label "Intro"
showframe
background 10 20 30
raw 777 00112233 long
showframe
label "Menu"
showframe
end
)";

TEST(MovieStream, OneBlockParsesTheHeaderAndHasAllFrames) {
    const std::vector<uint8_t> bytes = Movie(kThreeFrames);
    CorePlayer player;
    MovieStream movie(&player);
    player.levelZero = &movie;
    EXPECT_EQ(movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_TRUE(movie.IsComplete());
    EXPECT_EQ(movie.framesLoaded, MovieStream::kAllFramesLoaded);
    EXPECT_EQ(movie.frameCount, 3);
    EXPECT_EQ(movie.version, 7);
    EXPECT_TRUE(movie.streamFlags & MovieStream::kCaseSensitive);
    EXPECT_TRUE(movie.streamFlags & MovieStream::kHeaderParsed);
    EXPECT_EQ(movie.frameRate, 0x0C0000);
    EXPECT_EQ(movie.frameInterval, 83);
    EXPECT_EQ(player.frameTimerMicros, 83000u);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(movie.GetMovieSize(&w, &h));
    EXPECT_EQ(w, 550);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(player.movieSizeNotifications, 1);
    EXPECT_EQ(player.movieWidth, 550);
    EXPECT_EQ(movie.headerBytes, 0);
    EXPECT_FALSE(player.badMovie);
}

TEST(MovieStream, ByteByByteArrivalCountsFramesAsTheyComplete) {
    const std::vector<uint8_t> bytes = Movie(kThreeFrames);
    CorePlayer player;
    MovieStream movie(&player);
    // Where each ShowFrame's header ends, the frame counts.
    std::vector<int32_t> frameEnds;
    {
        Vesk::SwfReader r;
        Vesk::SwfReader::Init(&r, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
        MovieStream probe(nullptr);
        probe.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
        r.position = probe.firstFrame;
        for (int32_t code; (code = r.ReadTagHeader(r.length)) > 0; r.position = r.tagEnd)
            if (code == 1)
                frameEnds.push_back(r.tagEnd);
    }
    ASSERT_EQ(frameEnds.size(), 3u);
    EXPECT_EQ(movie.BeginStream(bytes.data(), 1), -1);
    EXPECT_EQ(movie.dataBuffer, nullptr) << "the header is not all there";
    int32_t given = 8;
    EXPECT_EQ(movie.BeginStream(bytes.data(), given), -1);
    for (++given; given <= static_cast<int32_t>(bytes.size()); ++given) {
        const int32_t result = movie.DataArrived(given);
        if (given == static_cast<int32_t>(bytes.size())) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(movie.framesLoaded, MovieStream::kAllFramesLoaded);
            break;
        }
        EXPECT_EQ(result, -1);
        int32_t expect = 0;
        for (int32_t end : frameEnds)
            expect += end <= given ? 1 : 0;
        ASSERT_EQ(movie.framesLoaded, expect) << "after " << given << " bytes";
        EXPECT_EQ((movie.streamFlags & MovieStream::kHeaderParsed) != 0, given >= 8 + 9 + 4) << "a 15-bit RECT takes 9 bytes";
    }
    EXPECT_EQ(movie.dataEventsRaised, 3);
    EXPECT_FALSE(player.badMovie);
}

TEST(MovieStream, HeaderWaitsForTheWholeFrameRect) {
    // Nbits 31: a 17-byte RECT, so 21 bytes are not yet a header.
    const std::vector<uint8_t> bytes =
        Movie("rect -1073741824 1073741823 -1073741824 1073741823\nrate 0\nshowframe\nend\n");
    MovieStream movie(nullptr);
    EXPECT_EQ(movie.BeginStream(bytes.data(), 21), -1);
    EXPECT_FALSE(movie.streamFlags & MovieStream::kHeaderParsed);
    EXPECT_EQ(movie.DataArrived(8 + 17 + 3), -1);
    EXPECT_FALSE(movie.streamFlags & MovieStream::kHeaderParsed);
    EXPECT_EQ(movie.DataArrived(8 + 17 + 4), -1);
    EXPECT_TRUE(movie.streamFlags & MovieStream::kHeaderParsed);
    EXPECT_EQ(movie.frameRect.xmin, -1073741824);
    EXPECT_EQ(movie.frameInterval, 1) << "a zero rate gives 1 ms";
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(movie.GetMovieSize(&w, &h));
    EXPECT_EQ(w, 107374182);
}

TEST(MovieStream, DeclaredLengthsAreBoundedByTheCapAndByWhatWasGiven) {
    struct Case {
        const char* name;
        int64_t declared;
        int32_t state;
        int32_t result;
    };
    const Case cases[] = {
        {"above the cap", int64_t(MovieStream::kMaxMovieBytes) + 1, -1, -2},
        {"near 2^32", 0xFFFFFFF0ll, -1, -2},
        {"2^31", 0x80000000ll, -1, -2},
        {"below the header", 7, -1, -2},
        {"longer than the block", 100000, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes =
            Movie("length " + std::to_string(c.declared) + "\nshowframe\nshowframe\nend\n");
        CorePlayer player;
        MovieStream movie(&player);
        EXPECT_EQ(movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size())), c.result);
        EXPECT_EQ(movie.state, c.state);
        if (c.state == 0) {
            EXPECT_EQ(movie.capacity, static_cast<uint32_t>(c.declared));
            EXPECT_EQ(movie.dataLength, static_cast<int32_t>(bytes.size())) << "only what arrived is read";
            EXPECT_EQ(movie.framesLoaded, 2);
            EXPECT_FALSE(movie.IsComplete());
        } else {
            EXPECT_EQ(movie.capacity, 0u);
        }
    }
}

TEST(MovieStream, MalformedTagWhileScanningMarksTheMovieBad) {
    std::vector<uint8_t> bytes = Movie("length 1000\nshowframe\nraw 5 long\n");
    // Make the long length negative.
    bytes[bytes.size() - 1] = 0x80;
    CorePlayer player;
    MovieStream movie(&player);
    EXPECT_EQ(movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size())), -2);
    EXPECT_TRUE(player.badMovie);
    EXPECT_EQ(movie.framesLoaded, 1);
}

TEST(MovieStream, FindFrameLabel) {
    const std::vector<uint8_t> bytes = Movie(kThreeFrames);
    MovieStream movie(nullptr);
    movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    movie.reader.position = 99;
    struct Case {
        const char* label;
        int32_t from;
        int32_t frame;
    };
    const Case cases[] = {
        {"Intro", 0, 0}, {"intro", 0, 0}, {"MENU", 0, 2}, {"Menu", 2, 2},
        {"Intro", 1, -1}, {"Menu", 3, -1}, {"Missing", 0, -1}, {"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(movie.FindFrameLabel(c.label, c.from), c.frame);
    }
    EXPECT_EQ(movie.reader.position, 99) << "the thread's position is kept";
}

TEST(MovieStream, ScriptLimitsApplyOnlyWithinTheirCeilings) {
    struct Case {
        int32_t depth;
        int32_t seconds;
        int32_t recursion;
        int32_t timeout;
    };
    const Case cases[] = {
        {300, 16, 77, 1234}, {256, 15, 256, 15000}, {0, 0, 0, 0}, {65535, 65535, 77, 1234}, {100, 5, 100, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::vector<uint8_t> bytes =
            Movie("scriptlimits " + std::to_string(c.depth) + " " + std::to_string(c.seconds) + "\nend\n");
        CorePlayer player;
        player.recursionLimit = 77;
        player.scriptTimeoutMs = 1234;
        MovieStream movie(&player);
        movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
        movie.reader.position = movie.firstFrame;
        ASSERT_EQ(movie.reader.ReadTagHeader(movie.dataLength), 65);
        movie.SetScriptLimits(&movie.reader);
        EXPECT_EQ(player.recursionLimit, c.recursion);
        EXPECT_EQ(player.scriptTimeoutMs, c.timeout);
    }
}

TEST(MovieStream, WeakHandleOutlivesTheMovie) {
    VeskTest::LibraryScope library;
    Vesk::MovieWeakHandle* handle = nullptr;
    {
        MovieStream movie(nullptr);
        handle = movie.GetWeakHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(movie.GetWeakHandle(), handle);
        EXPECT_EQ(handle->movie, &movie);
        EXPECT_EQ(handle->count, 1);
        ++handle->count; // a pending operation holds it
    }
    EXPECT_EQ(handle->movie, nullptr);
    EXPECT_EQ(handle->count, 1);
    MovieStream::ReleaseWeakHandle(handle);
}

} // namespace
