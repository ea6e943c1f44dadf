#include "vesk/support/playerharness.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/movieinstance.h"
#include "vesk/raster/rendersurface.h"
#include "vesk/support/fakeclock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Vesk;
using VeskTest::PlayerHarness;

std::vector<uint8_t> HeaderBytes(const char* signature, uint8_t version, uint32_t declared,
                                 std::vector<uint8_t> body = {0x50, 0, 0x01, 0x57, 0xE0, 0x00, 0x7D, 0, 0x00, 0x0C,
                                                              0x01, 0x00}) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(signature[0]), static_cast<uint8_t>(signature[1]),
                              static_cast<uint8_t>(signature[2]), version,
                              static_cast<uint8_t>(declared), static_cast<uint8_t>(declared >> 8),
                              static_cast<uint8_t>(declared >> 16), static_cast<uint8_t>(declared >> 24)};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(CoreApiHeaders, CheckSignatureTable) {
    const std::vector<uint8_t> movie = VeskTest::CompileMovie(VeskTest::kHarnessMovie);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    const Row rows[] = {
        {"seven bytes", {'N', 'Q', 'D', 8, 40, 0, 0}, 0},
        {"FWS 10", HeaderBytes("FWS", 10, 40), 0},
        {"FWS 0", HeaderBytes("FWS", 0, 40), 0},
        {"length field 20", HeaderBytes("FWS", 8, 20), 0},
        {"CWS unparsed", HeaderBytes("CWS", 8, 40, {1, 2}), 2},
        {"FWS", HeaderBytes("FWS", 9, 40), 1},
        {"NQD any version", HeaderBytes("NQD", 12, 40), 1},
        {"NQD movie", movie, 1},
        {"cut rectangle", HeaderBytes("NQD", 8, 40, {0x78, 0, 0}), 0},
        {"no frame count", HeaderBytes("NQD", 8, 40, {0x50, 0, 0x01, 0x57, 0xE0, 0x00, 0x7D, 0, 0x00}), 0},
        {"foreign", HeaderBytes("ABC", 8, 40), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MovieHeaderInfo info;
        EXPECT_EQ(CoreApi::CheckSignature(row.bytes.data(), static_cast<int64_t>(row.bytes.size()), &info),
                  row.result);
    }
    MovieHeaderInfo info;
    ASSERT_EQ(CoreApi::CheckSignature(movie.data(), static_cast<int64_t>(movie.size()), &info), 1);
    EXPECT_EQ(info.xmax, 11000);
    EXPECT_EQ(info.ymax, 8000);
    EXPECT_EQ(info.version, 8);
    EXPECT_EQ(info.frameCount, 1);
    EXPECT_EQ(CoreApi::CheckSignature(nullptr, 40, &info), 0);
}

TEST(CoreApiHeaders, ProbeMovieSize) {
    const std::vector<uint8_t> movie = VeskTest::CompileMovie(VeskTest::kHarnessMovie);
    uint16_t w = 9, h = 9;
    EXPECT_EQ(MovieInstance::ProbeMovieSize(movie.data(), static_cast<uint32_t>(movie.size()), &w, &h), 0);
    EXPECT_EQ(w, 550);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(MovieInstance::ProbeMovieSize(nullptr, 0, &w, &h), kVeskBadArgument);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(MovieInstance::ProbeMovieSize(movie.data(), 7, &w, &h), kVeskFailed);
    // A stage wider than 16 bits of pixels saturates instead of wrapping.
    const std::vector<uint8_t> huge = VeskTest::CompileMovie("rect 0 2000000 0 -20\nshowframe\nend\n");
    EXPECT_EQ(MovieInstance::ProbeMovieSize(huge.data(), static_cast<uint32_t>(huge.size()), &w, &h), 0);
    EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(h, 0);
}

TEST(CoreApiEntry, CreateKeepsTheOptionWordAndShutdownFreesEverything) {
    VeskTest::LibraryScope library;
    const int64_t live = VeskTest::Host().live;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, 1297);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->core->optionFlags, 0x511u);
    EXPECT_EQ(handle->hostObject->flag, true);
    CoreHandle* all = CoreApi::Create(nullptr, nullptr, 0xFFFFFFFF);
    EXPECT_EQ(all->core->optionFlags, 0xFF7FFFFDu);
    EXPECT_EQ(CoreApi::SetHostTextMode(handle, 3), 1);
    EXPECT_EQ(CoreApi::SetHostTextMode(handle, 1), 1);
    EXPECT_EQ(handle->core->hostTextMode, 3);
    EXPECT_EQ(CoreApi::Shutdown(handle), 1);
    EXPECT_EQ(CoreApi::Shutdown(all), 1);
    EXPECT_EQ(VeskTest::Host().live, live);
    // Null handles do nothing.
    EXPECT_EQ(CoreApi::Touch(nullptr), 0);
    EXPECT_EQ(CoreApi::Advance(nullptr, 0, 1), 1);
    EXPECT_EQ(CoreApi::Display(nullptr), 1);
    EXPECT_EQ(CoreApi::GetStatus(nullptr), 1);
    EXPECT_EQ(CoreApi::Shutdown(nullptr), 0);
}

TEST(CoreApiEntry, SetViewportRefusesZeroAndOversizedSurfaces) {
    VeskTest::LibraryScope library;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, 0);
    ASSERT_EQ(CoreApi::SetViewport(handle, 640, 480, 0), 1);
    RenderSurface* kept = handle->core->surface;
    EXPECT_EQ(CoreApi::SetViewport(handle, 0, 480, 0), 0xFFFF);
    EXPECT_EQ(CoreApi::SetViewport(handle, 640, 0, 0), 0xFFFF);
    // 65535 x 65535 x 4 bytes would wrap 32 bits: refused, the old target stays.
    EXPECT_EQ(CoreApi::SetViewport(handle, 65535, 65535, 0), 0);
    EXPECT_EQ(CoreApi::SetViewport(handle, 8193, 10, 0), 0);
    EXPECT_EQ(handle->core->surface, kept);
    ASSERT_EQ(CoreApi::SetViewport(handle, 8192, 2, 7), 1);
    EXPECT_EQ(handle->core->surface->stride, 8192u * 4);
    EXPECT_EQ(handle->core->depthWord, 7u);
    CoreApi::Shutdown(handle);
}

// Re-entry: the root-function hook stands for a script that calls back into the
// host, which calls the player again.
struct Reentry {
    PlayerHarness* harness;
    CoreHandle* handle;
    int32_t advance = -99, display = -99, touch = -99, status = -99, invoke = -99, load = -99;
    VeskResult playerAdvance = -99, playerDisplay = -99, playerUnload = -99;
    bool shutdown = false;
};

int32_t ReenteringRootFunction(CorePlayer*, int32_t, const CoreArgument*, void* user) {
    auto* r = static_cast<Reentry*>(user);
    const CoreArgument name{u"f", 2, 1};
    r->advance = CoreApi::Advance(r->handle, 0, 1);
    r->display = CoreApi::Display(r->handle);
    r->touch = CoreApi::Touch(r->handle);
    r->status = CoreApi::GetStatus(r->handle);
    r->invoke = CoreApi::Invoke(r->handle, 1, &name);
    r->load = CoreApi::LoadFromMemory(r->handle, "", "NQD", 3, 0, 0, 2);
    VeskResult result;
    r->playerAdvance = *r->harness->player.Advance(&result, 1, 0, 0, 1);
    r->playerDisplay = *r->harness->player.Display(&result);
    r->playerUnload = *r->harness->player.UnloadMovie(&result);
    if (r->shutdown)
        CoreApi::Shutdown(r->handle);
    return 1;
}

TEST(CoreApiEntry, ReentryFromACallbackIsRefused) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    Reentry r{&h, h.Handle()};
    h.Core()->testHooks.callRootFunction = ReenteringRootFunction;
    h.Core()->testHooks.user = &r;
    const uint64_t elapsed = h.Instance()->elapsed;
    VeskResult result;
    EXPECT_EQ(*h.player.InvokeNoArgs(&result, u"f"), 0);
    EXPECT_EQ(r.advance, 6);
    EXPECT_EQ(r.display, 6);
    EXPECT_EQ(r.touch, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.invoke, 0);
    EXPECT_EQ(r.load, 0);
    EXPECT_EQ(r.playerAdvance, kVeskBusy);
    EXPECT_EQ(r.playerDisplay, kVeskFailed);
    EXPECT_EQ(r.playerUnload, kVeskFailed); // the core is inside a call
    EXPECT_EQ(h.Instance()->elapsed, elapsed + 1);
    EXPECT_EQ(h.Core()->callDepth, 0);
    EXPECT_NE(h.Player()->movie, nullptr);
}

TEST(CoreApiEntry, ShutdownInsideACallbackIsDeferredToTheEndOfTheCall) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    Reentry r{&h, h.Handle()};
    r.shutdown = true;
    h.Core()->testHooks.callRootFunction = ReenteringRootFunction;
    h.Core()->testHooks.user = &r;
    CoreHandle* handle = h.Handle();
    VeskResult result;
    // The instance learns that its core went; later calls find no core.
    EXPECT_EQ(h.Instance()->Invoke(u"f", 0, nullptr), 0);
    EXPECT_EQ(h.Instance()->core, nullptr);
    (void)handle;
    EXPECT_EQ(*h.player.Advance(&result, 1, 0, 0, 1), kVeskFailed);
    EXPECT_EQ(*h.player.UnloadMovie(&result), 0);
}

struct ShutdownCalls {
    int calls = 0;
    int steps = 0;
};

int32_t ShutdownFunction(CorePlayer*, int32_t argc, const CoreArgument* argv, void* user) {
    auto* s = static_cast<ShutdownCalls*>(user);
    if (argc == 1 && std::u16string(argv[0].text, argv[0].length) == u"Shutdown")
        ++s->calls;
    return 1;
}

void CountingStep(CorePlayer*, void* user) { ++static_cast<ShutdownCalls*>(user)->steps; }

TEST(CoreApiEntry, ShutdownFunctionRunsOnlyWithBothOptionBits) {
    VeskTest::LibraryScope library;
    for (uint32_t flags : {0x50u, 0x10u, 0x40u, 0x51u}) {
        SCOPED_TRACE(flags);
        ShutdownCalls s;
        CoreHandle* handle = CoreApi::Create(nullptr, nullptr, flags);
        handle->core->testHooks.callRootFunction = ShutdownFunction;
        handle->core->testHooks.step = CountingStep;
        handle->core->testHooks.user = &s;
        CoreApi::Shutdown(handle);
        const bool both = (flags & 0x50) == 0x50;
        EXPECT_EQ(s.calls, both ? 1 : 0);
        EXPECT_EQ(s.steps, both ? 1 : 0);
    }
}

TEST(CoreApiInput, MouseOutsidePositionRules) {
    VeskTest::LibraryScope library;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, 0);
    ASSERT_EQ(CoreApi::SetViewport(handle, 100, 50, 0), 1);
    CorePlayer* core = handle->core;
    struct Row {
        int32_t x, y;
        uint32_t kind;
        int32_t result;
        int32_t deliveredX;
    };
    const Row rows[] = {
        {100, 0, CoreApi::kMouseMove, 0, 0},                    // move outside: dropped
        {100, 0, CoreApi::kMouseRelease, 0, 0},                 // release, last position unknown
        {100, 0, CoreApi::kMousePress, 1, CoreApi::kOutside},   // press outside: outside position
        {10, 10, CoreApi::kMouseMove, 1, 10},                   // inside
        {70000, 10, CoreApi::kMouseRelease, 1, CoreApi::kOutside}, // last position inside
        {-1, 10, CoreApi::kMouseFourth, 0, 0},
        {10, 10, 0x24, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << " kind " << row.kind);
        const uint32_t before = core->injected.Count();
        EXPECT_EQ(CoreApi::MouseEvent(handle, row.x, row.y, row.kind, 0), row.result);
        if (row.result == 1) {
            ASSERT_EQ(core->injected.Count(), before + 1);
            EXPECT_EQ(core->injected[before].x, row.deliveredX);
        } else {
            EXPECT_EQ(core->injected.Count(), before);
        }
    }
    core->inputBlocked = 1;
    EXPECT_EQ(CoreApi::MouseEvent(handle, 10, 10, CoreApi::kMousePress, 0), 0);
    CoreApi::Shutdown(handle);
}

TEST(CoreApiInput, KeyRepeatAndHeldDuration) {
    VeskTest::FakeClock clock(1000000); // 1 MHz: 1000 ticks a millisecond
    VeskTest::LibraryScope library;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, 0x10);
    CorePlayer* core = handle->core;
    CoreKeyRecord a;
    a.codeWord = 65;
    CoreKeyRecord b;
    b.codeWord = 66;
    clock.Set(5000 * 1000);
    EXPECT_EQ(CoreApi::KeyEvent(handle, &a, CoreApi::kKeyDown), 1);
    clock.Set(5250 * 1000);
    EXPECT_EQ(CoreApi::KeyEvent(handle, &a, CoreApi::kKeyRepeat), 1);
    EXPECT_EQ(core->heldDuration, 250u);
    // A repeat after a repeat of the same key is preceded by a down.
    const uint32_t before = core->injected.Count();
    EXPECT_EQ(CoreApi::KeyEvent(handle, &a, CoreApi::kKeyRepeat), 1);
    ASSERT_EQ(core->injected.Count(), before + 2);
    EXPECT_EQ(core->injected[before].kind, CoreApi::kKeyDown);
    EXPECT_EQ(core->injected[before + 1].kind, CoreApi::kKeyRepeat);
    // Another key's down restarts the timer; its up stores the duration.
    clock.Set(6000 * 1000);
    EXPECT_EQ(CoreApi::KeyEvent(handle, &b, CoreApi::kKeyDown), 1);
    clock.Set(6100 * 1000);
    EXPECT_EQ(CoreApi::KeyEvent(handle, &b, CoreApi::kKeyUp), 1);
    EXPECT_EQ(core->heldDuration, 100u);
    EXPECT_EQ(CoreApi::KeyEvent(handle, &b, 19), 0);
    // Direction keys need option bit 0 or 29; keys 998/999 are dropped with bit 0.
    CoreKeyRecord left;
    left.codeWord = 37;
    EXPECT_EQ(CoreApi::KeyEvent(handle, &left, CoreApi::kKeyDown), 0);
    core->optionFlags |= CorePlayer::kOptionKeyFilter;
    EXPECT_EQ(CoreApi::KeyEvent(handle, &left, CoreApi::kKeyDown), 1);
    CoreKeyRecord inject;
    inject.codeWord = 999;
    EXPECT_EQ(CoreApi::KeyEvent(handle, &inject, CoreApi::kKeyDown), 0);
    core->optionFlags &= ~CorePlayer::kOptionKeyFilter;
    EXPECT_EQ(CoreApi::KeyEvent(handle, &inject, CoreApi::kKeyDown), 1);
    EXPECT_EQ(core->injected[core->injected.Count() - 1].extra, 1); // injected directly
    CoreApi::Shutdown(handle);
}

TEST(CoreApiInput, RememberedKeyTextOutlivesTheCallersText) {
    VeskTest::LibraryScope library;
    CoreHandle* handle = CoreApi::Create(nullptr, nullptr, 0x10);
    CorePlayer* core = handle->core;
    for (int round = 0; round < 3; ++round) {
        auto text = std::make_unique<char16_t[]>(3);
        text[0] = u'h';
        text[1] = u'i';
        text[2] = 0;
        CoreKeyRecord record;
        record.text = text.get();
        record.length = 2;
        EXPECT_EQ(CoreApi::KeyEvent(handle, &record, CoreApi::kKeyRepeat), 1);
        EXPECT_NE(core->lastKey.text, text.get());
        text.reset(); // the caller's text is gone; the next repeat compares the copy
    }
    char16_t same[] = u"hi";
    CoreKeyRecord record;
    record.text = same;
    record.length = 2;
    const uint32_t before = core->injected.Count();
    EXPECT_EQ(CoreApi::KeyEvent(handle, &record, CoreApi::kKeyRepeat), 1);
    EXPECT_EQ(core->injected.Count(), before + 2);
    CoreApi::Shutdown(handle);
}

TEST(CoreApiTimeline, PauseResumeStopAndFrames) {
    const char* const threeFrames = "showframe\nshowframe\nshowframe\nend\n";
    PlayerHarness h(threeFrames);
    ASSERT_EQ(h.Load(), 0);
    CoreHandle* handle = h.Handle();
    EXPECT_EQ(CoreApi::GetFrameCount(handle), 3u);
    EXPECT_EQ(CoreApi::GetCurrentFrame(handle), 1u);
    EXPECT_EQ(CoreApi::IsRootPlaying(handle), 1);
    EXPECT_EQ(CoreApi::IsPlaying(handle, false), 1);
    EXPECT_EQ(CoreApi::GotoFrameIndex(handle, 2), 1);
    EXPECT_EQ(CoreApi::GetCurrentFrame(handle), 3u);
    EXPECT_EQ(CoreApi::GotoFrameIndex(handle, 3), 0);
    VeskResult r;
    EXPECT_EQ(*h.player.GotoFrame(&r, 3, false), kVeskBadArgument);
    EXPECT_EQ(*h.player.GotoFrame(&r, 1, false), 0);
    EXPECT_EQ(h.player.GetCurrentFrame(), 2u);
    EXPECT_EQ(CoreApi::SetLoop(handle, false), 1);
    EXPECT_EQ(CoreApi::PauseMovie(handle), 1);
    EXPECT_EQ(CoreApi::IsPlaying(handle, false), 0);
    EXPECT_EQ(CoreApi::ResumeMovie(handle), 1);
    EXPECT_EQ(h.Core()->paused, 0);
    EXPECT_EQ(CoreApi::StopMovie(handle), 1);
    EXPECT_EQ(h.Core()->stopped, 1);
    EXPECT_EQ(h.Core()->timelineStopped, 1);
    h.Core()->inputBlocked = 1;
    EXPECT_EQ(CoreApi::StopMovie(handle), 0);
    h.Core()->inputBlocked = 0;
    EXPECT_EQ(CoreApi::DispatchPendingActions(handle, 1), 1);
    EXPECT_EQ(CoreApi::DispatchPendingActions(handle, 2), 0);
}

} // namespace

#include "vesk/fuzz/veskfuzz.h"

namespace {

TEST(CoreApiHeaders, HeaderProbeFuzzEntryOnSeededMutations) {
    VeskTest::LibraryScope library;
    std::vector<std::vector<uint8_t>> seeds = {
        VeskTest::CompileMovie(VeskTest::kHarnessMovie),
        VeskTest::CompileMovie("version 7\nshowframe\nend\n"),
        VeskTest::CompileMovie("signature FWS\nshowframe\nend\n"),
        VeskTest::CompileMovie("signature CWS\nshowframe\nend\n"),
        {'N', 'Q', 'D', 8, 20, 0, 0, 0},
    };
    seeds.push_back(std::vector<uint8_t>(seeds[0].begin(), seeds[0].begin() + 12));
    VeskTest::RunSeededMutations(VeskFuzzHeaderProbe, seeds, 2000, 0x4EAD);
    EXPECT_EQ(VeskLibrary::LivePlayerCount(), 0);
}

} // namespace
