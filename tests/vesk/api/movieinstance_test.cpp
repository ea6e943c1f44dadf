#include "vesk/support/playerharness.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/movieinstance.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/substitutemovie.h"
#include "vesk/raster/rendersurface.h"
#include "vesk/veskrenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Vesk;
using VeskTest::PlayerHarness;

const char* const kVersion7Movie = R"(
version 7
rect 0 11000 0 8000
background 1 2 3
showframe
end
)";

TEST(MovieLoad, VersionEightMovieParsesIntoTheCore) {
    PlayerHarness h;
    ASSERT_FALSE(h.movie.empty());
    EXPECT_EQ(h.Load(), 0);
    ASSERT_EQ(h.player.headers.size(), 1u);
    EXPECT_EQ(h.player.headers[0], 550u | 400u << 16);
    ASSERT_NE(h.Core(), nullptr);
    EXPECT_EQ(h.Core()->parseState, 0);
    EXPECT_EQ(h.Core()->loaded, 1);
    EXPECT_EQ(h.Core()->optionFlags, 0x511u);
    EXPECT_EQ(h.Core()->lastError, 0);
    VeskResult r;
    uint16_t w = 0, hh = 0;
    EXPECT_EQ(*h.player.GetMovieSize(&r, &w, &hh), 0);
    EXPECT_EQ(w, 550);
    EXPECT_EQ(hh, 400);
    EXPECT_EQ(h.player.GetFrameCount(), 1u);
    EXPECT_EQ(h.player.GetCurrentFrame(), 1u);
    uint8_t rgba[4] = {};
    EXPECT_EQ(*h.player.GetBackgroundColor(&r, rgba), 0);
    EXPECT_EQ(rgba[0], 10);
    EXPECT_EQ(rgba[1], 20);
    EXPECT_EQ(rgba[2], 30);
    EXPECT_EQ(rgba[3], 255);
    ASSERT_NE(h.player.GetMetadata(), nullptr);
    EXPECT_STREQ(h.player.GetMetadata(), "<meta/>");
    // The viewport fell back to the stage size; a surface of that size exists.
    ASSERT_NE(h.Core()->surface, nullptr);
    EXPECT_EQ(h.Core()->surface->width, 550u);
    EXPECT_EQ(h.Core()->display.renderSurface, h.Core()->surface);
    EXPECT_EQ(h.player.GetElapsedTime(), 0u);
    EXPECT_EQ(h.Advance(3, 1000), 0);
    EXPECT_EQ(h.player.GetElapsedTime(), 3000u);
    EXPECT_EQ(*h.player.Display(&r), 0);
}

TEST(MovieLoad, OtherVersionTakesTheSubstituteWhichThePlainSwitchRefuses) {
    PlayerHarness h(kVersion7Movie, 1280, 720);
    ASSERT_EQ(CoreApi::GetAcceptPlainMovies(), 0);
    EXPECT_EQ(h.Load(), 0);
    CorePlayer* core = h.Core();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->lastError, CoreApi::kErrorWrongVersion);
    EXPECT_EQ(core->parseState, -1);
    EXPECT_EQ(core->loaded, 1);
    // Nothing was parsed: no frames, no stage, the substitute's bytes untouched.
    EXPECT_EQ(h.player.GetFrameCount(), 0u);
    EXPECT_EQ(h.Instance()->stageWidth, 0);
    EXPECT_EQ(core->display.CountOf(DisplayRoot::kBackground), 0u);
    ASSERT_NE(core->levelZero, nullptr);
    EXPECT_EQ(core->levelZero->dataBuffer, nullptr);
    EXPECT_EQ(kSubstituteMovie[3], 7);
}

TEST(MovieLoad, SubstituteWithoutViewportFailsAtTheViewport) {
    // Kept as designed: nothing parsed means a 0 by 0 stage, which no surface takes.
    PlayerHarness h(kVersion7Movie);
    EXPECT_EQ(h.Load(), -1);
    EXPECT_EQ(h.Player()->movie, nullptr);
}

TEST(MovieLoad, CoreLoadAnswersOneWithNothingParsed) {
    VeskTest::LibraryScope library;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, MovieInstance::kCreateFlags);
    ASSERT_NE(handle, nullptr);
    const std::vector<uint8_t> movie = VeskTest::CompileMovie(kVersion7Movie);
    EXPECT_EQ(CoreApi::LoadFromMemory(handle, "", movie.data(), static_cast<uint32_t>(movie.size()), 0, 0, 2), 1);
    EXPECT_EQ(handle->core->parseState, -1);
    EXPECT_EQ(handle->core->lastError, 10);
    // Loaded once: a second load is refused.
    EXPECT_EQ(CoreApi::LoadFromMemory(handle, "", movie.data(), static_cast<uint32_t>(movie.size()), 0, 0, 2), 0);
    EXPECT_EQ(CoreApi::LoadFromMemory(handle, nullptr, movie.data(), 8, 0, 0, 2), 0);
    EXPECT_EQ(CoreApi::Shutdown(handle), 1);
}

TEST(MovieLoad, UnreadableHeadersAreRefusedWithMinusNine) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongLength = VeskTest::CompileMovie(VeskTest::kHarnessMovie);
    wrongLength.push_back(0);
    std::vector<uint8_t> cut = VeskTest::CompileMovie(VeskTest::kHarnessMovie);
    cut.resize(10);
    const Case cases[] = {
        {"eight bytes", {'N', 'Q', 'D', 8, 8, 0, 0, 0}},
        {"foreign signature", {'A', 'B', 'C', 8, 40, 0, 0, 0, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"length mismatch", wrongLength},
        {"cut header", cut},
    };
    PlayerHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VeskResult r;
        EXPECT_EQ(*h.player.LoadMovie(&r, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 0), -9);
        EXPECT_EQ(h.Player()->movie, nullptr);
    }
}

// Core statuses scripted through the step hook.
struct Scripted {
    int32_t frameCounter = 0;
    int32_t endState = 0;
    int32_t sticky = 0;
    int steps = 0;
};

void ScriptedStep(CorePlayer* core, void* user) {
    auto* s = static_cast<Scripted*>(user);
    ++s->steps;
    core->frameCounter = s->frameCounter;
    core->endState = s->endState;
    if (s->sticky != 0)
        core->host->StoreResult(s->sticky);
}

TEST(MovieInstanceStatus, AdvanceAndDisplayMapCoreStatuses) {
    struct Row {
        int32_t frameCounter;
        int32_t endState;
        int32_t sticky;
        VeskResult advance;
    };
    const Row rows[] = {
        {0, 0, 0, 0}, {-1, 0, 0, 5}, {0, 8, 0, 6}, {0, 3, 0, -1}, {0, 0, -5, -5}, {-1, 0, -7, -7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.frameCounter << " " << row.endState << " " << row.sticky);
        PlayerHarness h;
        ASSERT_EQ(h.Load(), 0);
        Scripted s{row.frameCounter, row.endState, row.sticky};
        h.Core()->testHooks.step = ScriptedStep;
        h.Core()->testHooks.user = &s;
        EXPECT_EQ(h.Instance()->Advance(0, 0, 1), row.advance);
        EXPECT_EQ(h.Instance()->sticky, 0); // cleared when the outermost call returned
        EXPECT_EQ(h.Instance()->callDepth, 0);
    }
    // Display: 7 -> 5, 8 -> 6, 0 -> sticky, busy (6) -> -1.
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    h.Core()->frameCounter = -1;
    EXPECT_EQ(h.Instance()->Display(), 5);
    h.Core()->frameCounter = 0;
    h.Core()->endState = 8;
    EXPECT_EQ(h.Instance()->Display(), 6);
    h.Core()->endState = 0;
    EXPECT_EQ(h.Instance()->Display(), 0);
    h.Core()->callDepth = 1;
    EXPECT_EQ(h.Instance()->Display(), -1);
    EXPECT_EQ(h.Instance()->Advance(0, 0, 1), 4);
    h.Core()->callDepth = 0;
}

TEST(MovieInstanceStatus, FatalResultStopsThePlayerForGood) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    Scripted s{0, 0, kVeskFatal};
    h.Core()->testHooks.step = ScriptedStep;
    h.Core()->testHooks.user = &s;
    EXPECT_EQ(h.Advance(), kVeskFatal);
    EXPECT_EQ(h.Player()->running, 0);
    VeskResult r;
    EXPECT_EQ(*h.player.Advance(&r, 1, 0, 0, 1), kVeskNotRunning);
    EXPECT_EQ(*h.player.Display(&r), kVeskNotRunning);
    EXPECT_EQ(s.steps, 1);
}

TEST(MovieInstancePaused, PausedBlocksAdvanceInputAndInvoke) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    Scripted s;
    h.Core()->testHooks.step = ScriptedStep;
    h.Core()->testHooks.user = &s;
    MovieInstance* m = h.Instance();
    // Not paused: SetPaused(0) does nothing.
    EXPECT_EQ(m->SetPaused(0), 0);
    EXPECT_EQ(s.steps, 0);
    EXPECT_EQ(m->SetPaused(1), 0);
    EXPECT_EQ(h.player.IsPaused(), 1);
    EXPECT_EQ(h.Core()->paused, 1);
    EXPECT_EQ(m->Advance(500, 0, 1), 0);
    EXPECT_EQ(m->elapsed, 0u);
    EXPECT_EQ(m->KeyEvent(65, 1, 0), 2);
    EXPECT_EQ(m->MouseEvent(1, 1, 1, 0), 2);
    EXPECT_EQ(m->TextInput(u"a", 1, 0), 2);
    EXPECT_EQ(m->Invoke(u"f", 0, nullptr), 2);
    EXPECT_EQ(s.steps, 0);
    // Display still runs while paused.
    EXPECT_EQ(m->Display(), 0);
    EXPECT_EQ(m->SetPaused(0), 0);
    EXPECT_EQ(s.steps, 1);
    EXPECT_EQ(h.player.IsPaused(), 0);
    EXPECT_EQ(m->SetPaused(5), 0);
}

TEST(MovieInstanceViewport, ZeroUsesTheStageAndWideSidesTakeTheStageSide) {
    struct Row {
        uint16_t w, h;
        uint32_t surfaceW, surfaceH;
    };
    const Row rows[] = {{0, 0, 550, 400}, {4000, 600, 550, 600}, {1280, 720, 1280, 720}, {100, 4000, 100, 400}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
        PlayerHarness h(VeskTest::kHarnessMovie, row.w, row.h);
        ASSERT_EQ(h.Load(), 0);
        ASSERT_NE(h.Core()->surface, nullptr);
        EXPECT_EQ(h.Core()->surface->width, row.surfaceW);
        EXPECT_EQ(h.Core()->surface->height, row.surfaceH);
        EXPECT_EQ(h.Core()->surface->stride, row.surfaceW * 4);
        EXPECT_EQ(h.Core()->view.xmax, static_cast<int32_t>(row.surfaceW));
    }
}

TEST(MovieInstanceInput, MousePositionsAndKinds) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    MovieInstance* m = h.Instance();
    struct Row {
        int32_t x, y, kind;
        VeskResult result;
        int32_t coreKind;
    };
    const Row rows[] = {
        {-1, 10, 1, kVeskOutsideStage, -1}, {550, 0, 1, kVeskOutsideStage, -1},
        {70000, 5, 1, kVeskOutsideStage, -1}, {5, 70000, 2, kVeskOutsideStage, -1},
        {10, 10, 0, 0, 0x22},                 {10, 10, 1, 0, 0x21},
        {10, 10, 2, 0, 0x20},                 {10, 10, 3, 0, 0x23},
        {10, 10, 9, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y << " kind " << row.kind);
        const uint32_t before = h.Core()->injected.Count();
        EXPECT_EQ(m->MouseEvent(row.x, row.y, row.kind, 0), row.result);
        if (row.coreKind < 0) {
            EXPECT_EQ(h.Core()->injected.Count(), before);
        } else {
            ASSERT_EQ(h.Core()->injected.Count(), before + 1);
            EXPECT_EQ(h.Core()->injected[before].kind, row.coreKind);
            EXPECT_EQ(h.Core()->injected[before].x, row.x);
        }
    }
    EXPECT_EQ(m->KeyEvent(0, 1, 0), kVeskBadArgument);
    EXPECT_EQ(m->KeyEvent(256, 1, 0), kVeskBadArgument);
    EXPECT_EQ(m->TextInput(nullptr, 1, 0), kVeskBadArgument);
    EXPECT_EQ(m->KeyEvent(65, 1, 0x1FF), 0);
    EXPECT_EQ(h.Core()->lastKey.codeWord, 65u | 0xFFu << 16);
    // A state other than 0 and 1 reaches the core as kind 0, which it refuses.
    EXPECT_EQ(m->KeyEvent(65, 2, 0), -1);
}

struct InvokeLog {
    int calls = 0;
    int32_t argc = 0;
    std::u16string name;
    int32_t answer = 1;
};

int32_t LoggingRootFunction(CorePlayer*, int32_t argc, const CoreArgument* argv, void* user) {
    auto* log = static_cast<InvokeLog*>(user);
    ++log->calls;
    log->argc = argc;
    log->name.assign(argv[0].text, argv[0].length);
    return log->answer;
}

TEST(MovieInstanceInvoke, ArgumentCountsAndAnswers) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    InvokeLog log;
    h.Core()->testHooks.callRootFunction = LoggingRootFunction;
    h.Core()->testHooks.user = &log;
    std::vector<const char16_t*> args(64, u"x");
    MovieInstance* m = h.Instance();
    EXPECT_EQ(m->Invoke(u"go", 63, args.data()), 0);
    EXPECT_EQ(log.argc, 64);
    EXPECT_EQ(log.name, u"go");
    EXPECT_EQ(m->Invoke(u"go", 64, args.data()), kVeskBadArgument);
    EXPECT_EQ(m->Invoke(u"go", -1, args.data()), kVeskBadArgument);
    EXPECT_EQ(m->Invoke(u"go", INT32_MIN, args.data()), kVeskBadArgument);
    EXPECT_EQ(m->Invoke(nullptr, 0, nullptr), kVeskBadArgument);
    EXPECT_EQ(log.calls, 1);
    log.answer = 0;
    EXPECT_EQ(m->Invoke(u"missing", 0, nullptr), kVeskNotFound);
    VeskResult r;
    EXPECT_EQ(*h.player.Invoke(&r, u"go", 64, args.data()), kVeskBadArgument);
}

struct CountingRenderer : VeskRenderer {
    bool SupportsVertexFormat(int32_t) override { return true; }
    VeskResult* ReleaseVertexBuffer(VeskResult* result, void* buffer) override {
        released.push_back(buffer);
        *result = 0;
        return result;
    }
    std::vector<void*> released;
};

TEST(MovieInstanceDeferred, VertexBuffersReachTheRendererOnlyInsideAScope) {
    CountingRenderer renderer;
    int buffers[3];
    {
        PlayerHarness h;
        VeskResult r;
        ASSERT_EQ(*h.player.SetRenderer(&r, &renderer), 0);
        ASSERT_EQ(h.Load(), 0);
        h.Player()->rendererMemory = 300;
        MovieInstance* m = h.Instance();
        m->FreeOrDefer(&buffers[0], 100);
        EXPECT_TRUE(renderer.released.empty());
        EXPECT_EQ(h.Advance(), 0);
        EXPECT_TRUE(renderer.released.empty());
        EXPECT_EQ(m->Display(), 0);
        ASSERT_EQ(renderer.released.size(), 1u);
        EXPECT_EQ(h.Player()->rendererMemory, 200);
        m->FreeOrDefer(&buffers[1], 50);
        EXPECT_EQ(m->DispatchPendingActions(0), 0);
        EXPECT_EQ(renderer.released.size(), 2u);
        EXPECT_EQ(m->DispatchPendingActions(3), -1);
        m->FreeOrDefer(&buffers[2], 50);
        EXPECT_EQ(renderer.released.size(), 2u);
        EXPECT_EQ(h.Player()->rendererMemory, 150);
    }
    ASSERT_EQ(renderer.released.size(), 3u);
    EXPECT_EQ(renderer.released[2], &buffers[2]);
}

struct CountedThing : RefCounted {
    explicit CountedThing(int* gone) : m_gone(gone) {}
    void DestroyAndFree() override { ++*m_gone; }
    int* m_gone;
};

TEST(MovieInstanceDeferred, ReleasesWaitForTheNextScope) {
    int gone = 0;
    CountedThing a(&gone), b(&gone);
    a.Retain();
    b.Retain();
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    h.Instance()->ReleaseOrDefer(&a, 0);
    h.Instance()->ReleaseOrDefer(&b, 1);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(h.Instance()->deferredReleases[1].Count(), 1u);
    { MovieInstance::ReleaseScope scope(h.Instance()); }
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(h.Instance()->releaseNow, 0);
}

} // namespace
