#include "vesk/support/hostmemory.h"

#include "vesk/api/playerobject.h"
#include "vesk/system/diagnostics.h"
#include "vesk/system/playermemory.h"
#include "vesk/veskhostlistener.h"
#include "vesk/veskhostservices.h"
#include "vesk/vesklibrary.h"
#include "vesk/veskplayer.h"
#include "vesk/veskrenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::LibraryScope;

void* PageAlloc(void*) { return nullptr; }
void PageFree(void*, void*) {}

struct Stopped : ::testing::Test {
    ~Stopped() override {
        while (VeskLibrary::IsInitialized())
            VeskLibrary::Shutdown();
        VeskResult r;
        VeskLibrary::SetAllocator(&r, nullptr, nullptr);
        VeskSystem::InstallPageAllocator(0, nullptr, nullptr);
        VeskLibrary::SetHostServices(&r, nullptr);
    }
};

TEST_F(Stopped, InitNeedsAnAllocatorAndPairsWithShutdown) {
    VeskResult r = 99;
    EXPECT_EQ(*VeskLibrary::Init(&r), -1);
    EXPECT_FALSE(VeskLibrary::IsInitialized());
    EXPECT_EQ(*VeskLibrary::SetAllocator(&r, VeskTest::CountingAlloc, nullptr), -1);
    EXPECT_FALSE(VeskLibrary::HasAllocator());
    EXPECT_EQ(*VeskLibrary::SetAllocator(&r, VeskTest::CountingAlloc, VeskTest::CountingFree), 0);
    EXPECT_TRUE(VeskLibrary::HasAllocator());
    EXPECT_EQ(*VeskLibrary::Init(&r), 0);
    EXPECT_EQ(*VeskLibrary::Init(&r), 0);
    VeskLibrary::Shutdown();
    EXPECT_TRUE(VeskLibrary::IsInitialized());
    EXPECT_EQ(VeskSystem::StartCount(), 1);
    VeskLibrary::Shutdown();
    EXPECT_FALSE(VeskLibrary::IsInitialized());
    EXPECT_EQ(VeskSystem::StartCount(), 0);
    // An unpaired Shutdown leaves the count at 0, so the next Init still builds.
    VeskSystem::EnableAsserts(0);
    VeskLibrary::Shutdown();
    VeskSystem::EnableAsserts(1);
    EXPECT_EQ(*VeskLibrary::Init(&r), 0);
    EXPECT_TRUE(VeskLibrary::IsInitialized());
    EXPECT_EQ(VeskSystem::StartCount(), 1);
}

TEST_F(Stopped, SettersRefuseBadArgumentsAndRefuseAllWhileStarted) {
    VeskResult r;
    EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 6144, PageAlloc, PageFree), -1);
    EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 2048, PageAlloc, PageFree), -1);
    EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 8192, PageAlloc, nullptr), -1);
    EXPECT_EQ(VeskLibrary::GetPageSize(), 0u);
    EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 8192, PageAlloc, PageFree), 0);
    EXPECT_EQ(VeskLibrary::GetPageSize(), 8192u);
    EXPECT_EQ(VeskLibrary::GetPageAllocFunctionUnlocked(), &PageAlloc);
    VeskHostServices services;
    EXPECT_EQ(*VeskLibrary::SetHostServices(&r, &services), 0);
    EXPECT_EQ(VeskLibrary::GetHostServices(), &services);
    EXPECT_EQ(*VeskLibrary::SetHostServices(&r, nullptr), 0);
    EXPECT_EQ(VeskLibrary::GetHostServices(), DefaultHostServices());

    EXPECT_EQ(*VeskLibrary::SetAllocator(&r, VeskTest::CountingAlloc, VeskTest::CountingFree), 0);
    EXPECT_EQ(*VeskLibrary::Init(&r), 0);
    EXPECT_EQ(*VeskLibrary::SetAllocator(&r, nullptr, nullptr), -1);
    EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 4096, PageAlloc, PageFree), -1);
    EXPECT_EQ(*VeskLibrary::SetHostServices(&r, &services), -1);
    EXPECT_EQ(VeskLibrary::GetPageSize(), 8192u);
    EXPECT_EQ(VeskLibrary::GetAllocFunction(), &VeskTest::CountingAlloc);
    EXPECT_EQ(VeskLibrary::GetHostServices(), DefaultHostServices());
}

TEST_F(Stopped, ConstantsAndOptionalSetters) {
    VeskResult r;
    EXPECT_STREQ(VeskLibrary::GetVersionString(), "1.8.2.1537");
    EXPECT_EQ(VeskLibrary::GetInterfaceRevision(), 2);
    EXPECT_FALSE(VeskLibrary::HasFeature0() || VeskLibrary::HasFeature1() || VeskLibrary::HasFeature2() ||
                 VeskLibrary::HasFeature3());
    EXPECT_EQ(*VeskLibrary::SetOptional0(&r, 1), -20);
    EXPECT_EQ(*VeskLibrary::SetOptional4(&r, 1, 2), -20);
    EXPECT_EQ(VeskLibrary::GetReservedValue(), 0);
    EXPECT_EQ(VeskLibrary::GetBytesInUse(), 0);
    VeskLibrary::SetGlobalOption(7);
    EXPECT_EQ(VeskLibrary::GetGlobalOption(), 7);
    VeskLibrary::SetGlobalOption(0);
    const char* names[] = {"overall", "actionscript", "gc", "rendering", "tessellation", "actionscript bridge",
                           "rendering vesk text", "set variable", "mask rendering", "send event", "timeline",
                           "draw frame", "vesk tween", "locking"};
    for (int i = 0; i < 14; ++i)
        EXPECT_STREQ(VeskLibrary::GetProfileCategoryName(i), names[i]);
    EXPECT_STREQ(VeskLibrary::GetProfileCategoryName(14), "");
    EXPECT_STREQ(VeskLibrary::GetProfileCategoryName(-1), "");

    char16_t out[8];
    EXPECT_EQ(WidenText(out, "ab\xE9", 8), 3u);
    EXPECT_EQ(out[2], u'\u00E9');
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(WidenText(out, "abcdef", 2), 2u);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(WidenText(out, "", 4), 0u);
}

// Every operation of an empty handle (built while stopped) and of a player without
// a movie: code by code.
struct Row {
    const char* name;
    std::function<VeskResult(VeskPlayer&, VeskResult*)> call;
    VeskResult empty;
    VeskResult noMovie;
};

std::vector<Row> Rows() {
    static const char16_t kName[] = u"f";
    return {
        {"LoadMovie null", [](VeskPlayer& p, VeskResult* r) { return *p.LoadMovie(r, nullptr, 0, 0); }, -13, -12},
        {"LoadMovie data", [](VeskPlayer& p, VeskResult* r) { return *p.LoadMovie(r, "FWS", 3, 0); }, -13, -9},
        {"LoadMovieFromUrl", [](VeskPlayer& p, VeskResult* r) { return *p.LoadMovieFromUrl(r, "a.swf"); }, -13, -1},
        {"UnloadMovie", [](VeskPlayer& p, VeskResult* r) { return *p.UnloadMovie(r); }, -13, 0},
        {"Display", [](VeskPlayer& p, VeskResult* r) { return *p.Display(r); }, -13, -11},
        {"Advance", [](VeskPlayer& p, VeskResult* r) { return *p.Advance(r, 16000, 0, 0, 5); }, -13, -11},
        {"SetPaused", [](VeskPlayer& p, VeskResult* r) { return *p.SetPaused(r, 0); }, -13, -11},
        {"Stop", [](VeskPlayer& p, VeskResult* r) { return *p.Stop(r); }, -13, -1},
        {"Play", [](VeskPlayer& p, VeskResult* r) { return *p.Play(r); }, -13, -1},
        {"Rewind", [](VeskPlayer& p, VeskResult* r) { return *p.Rewind(r); }, -13, -1},
        {"GotoFrame", [](VeskPlayer& p, VeskResult* r) { return *p.GotoFrame(r, 0, true); }, -13, -12},
        {"SetLoop", [](VeskPlayer& p, VeskResult* r) { return *p.SetLoop(r, true); }, -13, -1},
        {"Invoke", [](VeskPlayer& p, VeskResult* r) { return *p.Invoke(r, kName, 0, nullptr); }, -13, -11},
        {"Invoke null", [](VeskPlayer& p, VeskResult* r) { return *p.Invoke(r, nullptr, 0, nullptr); }, -13, -11},
        {"InvokeNoArgs", [](VeskPlayer& p, VeskResult* r) { return *p.InvokeNoArgs(r, kName); }, -13, -11},
        {"MouseEvent", [](VeskPlayer& p, VeskResult* r) { return *p.MouseEvent(r, 1, 1, 0, 0); }, -13, -11},
        {"KeyEvent", [](VeskPlayer& p, VeskResult* r) { return *p.KeyEvent(r, 0, 0, 0); }, -13, -11},
        {"TextInput", [](VeskPlayer& p, VeskResult* r) { return *p.TextInput(r, kName, 0, 0); }, -13, -11},
        {"GetVariableNumber", [](VeskPlayer& p, VeskResult* r) { double v; return *p.GetVariableNumber(r, kName, &v); }, -13, -11},
        {"GetVariableBool", [](VeskPlayer& p, VeskResult* r) { bool v; return *p.GetVariableBool(r, kName, &v); }, -13, -11},
        {"GetVariableString", [](VeskPlayer& p, VeskResult* r) { return *p.GetVariableString(r, kName, nullptr); }, -13, -11},
        {"SetVariableString", [](VeskPlayer& p, VeskResult* r) { return *p.SetVariableString(r, kName, kName, 0); }, -13, -11},
        {"SetVariableNumber", [](VeskPlayer& p, VeskResult* r) { return *p.SetVariableNumber(r, kName, 1, 0); }, -13, -11},
        {"SetVariableBool", [](VeskPlayer& p, VeskResult* r) { return *p.SetVariableBool(r, kName, true, 0); }, -13, -11},
        {"ReleaseCachedResources", [](VeskPlayer& p, VeskResult* r) { return *p.ReleaseCachedResources(r, 0); }, -13, -11},
        {"GetBackgroundColor", [](VeskPlayer& p, VeskResult* r) { uint8_t c[4]; return *p.GetBackgroundColor(r, c); }, -13, -11},
        {"GetMovieSize", [](VeskPlayer& p, VeskResult* r) { uint16_t w, h; return *p.GetMovieSize(r, &w, &h); }, -13, -11},
        {"SetViewportSize", [](VeskPlayer& p, VeskResult* r) { return *p.SetViewportSize(r, 1280, 720); }, -13, 0},
        {"GetViewportSize", [](VeskPlayer& p, VeskResult* r) { uint16_t w, h; return *p.GetViewportSize(r, &w, &h); }, -13, 0},
        {"SetDisplayOffset", [](VeskPlayer& p, VeskResult* r) { return *p.SetDisplayOffset(r, 3, -4); }, -13, 0},
        {"GetDisplayOffset", [](VeskPlayer& p, VeskResult* r) { int16_t x, y; return *p.GetDisplayOffset(r, &x, &y); }, -13, 0},
        {"SetQuality 0", [](VeskPlayer& p, VeskResult* r) { return *p.SetQuality(r, 0); }, -13, 0},
        {"SetQuality 8", [](VeskPlayer& p, VeskResult* r) { return *p.SetQuality(r, 8); }, -13, -12},
        {"SetQuality -1", [](VeskPlayer& p, VeskResult* r) { return *p.SetQuality(r, -1); }, -13, -12},
        {"SetQuality 1", [](VeskPlayer& p, VeskResult* r) { return *p.SetQuality(r, 1); }, -13, -18},
        {"SetRenderer", [](VeskPlayer& p, VeskResult* r) { return *p.SetRenderer(r, nullptr); }, -13, 0},
        {"SetHostListener", [](VeskPlayer& p, VeskResult* r) { return *p.SetHostListener(r, nullptr); }, -13, 0},
        {"SetCharacterSet", [](VeskPlayer& p, VeskResult* r) { return *p.SetCharacterSet(r, "Latin"); }, -13, 0},
        {"SetBatchQuads", [](VeskPlayer& p, VeskResult* r) { return *p.SetBatchQuads(r, 1); }, -13, 0},
        {"SetUseVertexBuffers", [](VeskPlayer& p, VeskResult* r) { return *p.SetUseVertexBuffers(r, 1); }, -13, 0},
        {"SetVertexBufferMinimum", [](VeskPlayer& p, VeskResult* r) { return *p.SetVertexBufferMinimum(r, 30); }, -13, 0},
        {"SetOptionD 11", [](VeskPlayer& p, VeskResult* r) { return *p.SetOptionD(r, 11); }, -13, -12},
        {"SetOptionD 12", [](VeskPlayer& p, VeskResult* r) { return *p.SetOptionD(r, 12); }, -13, 0},
        {"SetMemoryLimit 1", [](VeskPlayer& p, VeskResult* r) { return *p.SetMemoryLimit(r, 1, 5); }, -13, 0},
        {"SetMemoryLimit 2", [](VeskPlayer& p, VeskResult* r) { return *p.SetMemoryLimit(r, 2, 5); }, -13, -1},
        {"Reserved1", [](VeskPlayer& p, VeskResult* r) { return *p.Reserved1(r, 0); }, -13, -20},
        {"Reserved2", [](VeskPlayer& p, VeskResult* r) { return *p.Reserved2(r, 0); }, -13, -20},
        {"AddTween", [](VeskPlayer& p, VeskResult* r) { return *p.GetTweens()->AddTween(r, nullptr); }, -13, -1},
        {"RemoveTween", [](VeskPlayer& p, VeskResult* r) { return *p.GetTweens()->RemoveTween(r, kName, 0); }, -13, -1},
        {"SetScriptOption", [](VeskPlayer& p, VeskResult* r) { return *p.GetTweens()->SetScriptOption(r, 0); }, -13, 0},
    };
}

TEST(VeskPlayerTable, EmptyHandleAndPlayerWithoutMovie) {
    VeskPlayer empty; // library stopped: the handle stays empty
    EXPECT_EQ(empty.GetPlayerObject(), nullptr);
    LibraryScope library;
    VeskPlayer player;
    ASSERT_NE(player.GetPlayerObject(), nullptr);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        VeskResult r = 77;
        EXPECT_EQ(row.call(empty, &r), row.empty);
        EXPECT_EQ(r, row.empty);
        EXPECT_EQ(row.call(player, &r), row.noMovie);
    }
    // Direct queries: fixed defaults for the empty handle.
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_EQ(empty.IsPaused(), 1);
    EXPECT_EQ(empty.GetCurrentFrame(), 0u);
    EXPECT_EQ(empty.GetFrameCount(), 0u);
    EXPECT_EQ(empty.GetMetadata(), nullptr);
    EXPECT_EQ(empty.GetElapsedTime(), 0u);
    EXPECT_EQ(empty.GetReservedTime(), 0u);
    EXPECT_EQ(empty.GetQuality(), 0);
    EXPECT_EQ(empty.GetRenderer(), nullptr);
    EXPECT_EQ(empty.GetHostListener(), nullptr);
    EXPECT_EQ(empty.GetSerialNumber(), 0);
    EXPECT_EQ(empty.GetOptionD(), 0);
    EXPECT_EQ(empty.ReservedQuery(), 0);
    EXPECT_NE(empty.GetTweens(), nullptr);
    // And the same queries of a player without a movie.
    EXPECT_EQ(player.IsPaused(), 1);
    EXPECT_EQ(player.GetCurrentFrame(), 0u);
    EXPECT_EQ(player.GetMetadata(), nullptr);
}

TEST(VeskPlayerTable, SettingsKeepTheirValuesAndDefaults) {
    LibraryScope library;
    VeskPlayer player;
    VeskResult r;
    EXPECT_EQ(player.GetRenderer(), NullRenderer());
    EXPECT_EQ(player.GetHostListener(), DefaultHostListener());
    EXPECT_EQ(player.GetVertexBufferMinimum(), 12);
    EXPECT_EQ(player.GetOptionD(), 8192);
    EXPECT_EQ(player.GetMemoryLimit(0), 0x40000);
    EXPECT_EQ(player.GetMemoryLimit(1), 0x40000);
    EXPECT_EQ(player.GetMemoryUse(0), 0);
    EXPECT_EQ(player.GetPlayerObject()->scriptOption, 1);
    EXPECT_EQ(player.GetPlayerObject()->running, 1);

    uint16_t w = 1, h = 1;
    player.GetViewportSize(&r, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    player.SetViewportSize(&r, 1280, 720);
    player.GetViewportSize(&r, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    int16_t x, y;
    player.SetDisplayOffset(&r, -5, 9);
    player.GetDisplayOffset(&r, &x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 9);
    player.SetOptionD(&r, 11);
    EXPECT_EQ(player.GetOptionD(), 8192);
    player.SetMemoryLimit(&r, 1, 77);
    EXPECT_EQ(player.GetMemoryLimit(1), 77);
    player.GetTweens()->SetScriptOption(&r, 0);
    EXPECT_EQ(player.GetPlayerObject()->scriptOption, 0);
    player.SetCharacterSet(&r, "Latin");
    EXPECT_EQ(player.GetPlayerObject()->characterSet.Length(), 5u);

    // Quality: only a renderer with a coloured vertex format takes a non-zero value.
    struct ColourRenderer : VeskRenderer {
        bool SupportsVertexFormat(int32_t f) override { return f == kVertexXY32C32; }
    } colour;
    struct PlainRenderer : VeskRenderer {
        bool SupportsVertexFormat(int32_t f) override { return f == kVertexXY32UV32; }
    } plain;
    EXPECT_EQ(*player.SetRenderer(&r, &plain), 0);
    EXPECT_EQ(*player.SetQuality(&r, 1), -18);
    EXPECT_EQ(player.GetQuality(), 0);
    EXPECT_EQ(*player.SetRenderer(&r, &colour), 0);
    EXPECT_EQ(*player.SetQuality(&r, 7), 0);
    EXPECT_EQ(player.GetQuality(), 7);
    EXPECT_EQ(*player.SetQuality(&r, 8), -12);
    EXPECT_EQ(player.GetQuality(), 7);
    // A stored quality whose renderer lost the formats fails the load with -1.
    EXPECT_EQ(*player.SetRenderer(&r, &plain), 0);
    EXPECT_EQ(*player.LoadMovie(&r, "x", 1, 0), -1);
    EXPECT_EQ(*player.SetRenderer(&r, nullptr), 0);
    EXPECT_EQ(player.GetRenderer(), NullRenderer());

    EXPECT_EQ(player.GetPlayerObject()->SetMemoryUse(0, 40), 0);
    EXPECT_EQ(player.GetPlayerObject()->SetMemoryUse(1, 41), 41);
    EXPECT_EQ(player.GetPlayerObject()->SetMemoryUse(5, 42), 4);
    EXPECT_EQ(player.GetMemoryUse(0), 40);
    EXPECT_EQ(player.GetMemoryUse(1), 41);
}

TEST(VeskPlayerTable, SerialNumbersFollowEachOther) {
    LibraryScope library;
    VeskPlayer a;
    VeskPlayer b;
    EXPECT_EQ(b.GetSerialNumber(), a.GetSerialNumber() + 1);
    EXPECT_GT(a.GetSerialNumber(), 0);
}

TEST(VeskPlayerTable, FailedPlayerAllocationLeavesTheHandleEmpty) {
    LibraryScope library;
    VeskTest::Host().failAfter = 0;
    VeskPlayer player;
    VeskTest::Host().failAfter = -1;
    VeskResult r;
    EXPECT_EQ(player.GetPlayerObject(), nullptr);
    EXPECT_EQ(*player.Display(&r), -13);
}

// The host's engine player: named, resolving references, notified of the header.
class EnginePlayer : public VeskPlayer {
public:
    const char* GetName() override { return "Vesk::Menu"; }
    void OnMovieHeader(uint32_t size) override {
        headers.push_back(size);
        // Re-entering the own player from a host callback on the same thread works.
        VeskResult r;
        SetDisplayOffset(&r, 1, 2);
        reentered = r;
    }
    VeskResult* ResolveImageReference(VeskResult* result, int32_t kind, const char* reference,
                                      VeskReferenceWriter* writer) override {
        resolved.push_back(std::to_string(kind) + ":" + reference);
        writer->Write("0x10");
        *result = 0;
        return result;
    }
    VeskResult* ClassifyImageReference(VeskResult* result, int32_t, const char*, const char*,
                                       int32_t* classOut) override {
        *classOut = 0;
        *result = 0;
        return result;
    }
    std::vector<uint32_t> headers;
    std::vector<std::string> resolved;
    VeskResult reentered = 99;
};

TEST(VeskPlayerTable, HostCallingOrderEndToEnd) {
    VeskTest::Host().live = 0;
    {
        // Set-up as the engine does it.
        VeskResult r;
        ASSERT_EQ(*VeskLibrary::SetAllocator(&r, VeskTest::CountingAlloc, VeskTest::CountingFree), 0);
        ASSERT_EQ(*VeskLibrary::SetPageAllocator(&r, 4096, VeskTest::CountingPageAlloc, VeskTest::CountingPageFree), 0);
        EXPECT_FALSE(VeskLibrary::HasFeature0());
        VeskHostServices services;
        ASSERT_EQ(*VeskLibrary::SetHostServices(&r, &services), 0);
        ASSERT_EQ(*VeskLibrary::Init(&r), 0);
        ASSERT_NE(PageRegistry::Current(), nullptr);

        struct Listener : VeskHostListener {} listener;
        VeskRenderer renderer;
        {
            EnginePlayer player;
            EXPECT_STREQ(player.GetName(), "Vesk::Menu");
            EXPECT_EQ(*player.SetHostListener(&r, &listener), 0);
            EXPECT_EQ(player.GetHostListener(), &listener);
            EXPECT_EQ(*player.SetRenderer(&r, &renderer), 0);
            EXPECT_EQ(*player.SetCharacterSet(&r, "Latin"), 0);
            EXPECT_EQ(*player.SetQuality(&r, 0), 0);
            EXPECT_EQ(*player.SetUseVertexBuffers(&r, 1), 0);
            EXPECT_EQ(*player.SetVertexBufferMinimum(&r, 24), 0);
            EXPECT_EQ(*player.SetOptionD(&r, 4096), 0);
            EXPECT_EQ(*player.SetBatchQuads(&r, 1), 0);
            EXPECT_EQ(*player.SetViewportSize(&r, 1280, 720), 0);
            EXPECT_EQ(*player.SetDisplayOffset(&r, 0, 0), 0);
            static const unsigned char kMovie[] = {'F', 'W', 'S', 8, 20, 0, 0, 0};
            // A header too short to read: the host is told 0 by 0, then the load is refused.
            EXPECT_EQ(*player.LoadMovie(&r, kMovie, sizeof kMovie, 0), -9);
            ASSERT_EQ(player.headers.size(), 1u);
            EXPECT_EQ(player.headers[0], 0u);
            EXPECT_EQ(player.reentered, 0);
            int16_t x, y;
            player.GetDisplayOffset(&r, &x, &y);
            EXPECT_EQ(x, 1);
            EXPECT_EQ(*player.SetPaused(&r, 0), -11);
            EXPECT_EQ(*player.GetTweens()->SetScriptOption(&r, 1), 0);
            EXPECT_EQ(*player.Advance(&r, 16667, 0, 0, 5), -11);
            EXPECT_EQ(*player.Display(&r), -11);
            // A load by URL asks the host to resolve the reference as a movie file.
            EXPECT_EQ(*player.LoadMovieFromUrl(&r, "menu.swf"), -1);
            ASSERT_EQ(player.resolved.size(), 1u);
            EXPECT_EQ(player.resolved[0], "2:menu.swf");
            EXPECT_EQ(*player.UnloadMovie(&r), 0);
            EXPECT_EQ(VeskLibrary::LivePlayerCount(), 1);
        }
        EXPECT_EQ(VeskLibrary::LivePlayerCount(), 0);
        VeskLibrary::Shutdown();
        EXPECT_EQ(PageRegistry::Current(), nullptr);
        EXPECT_EQ(*VeskLibrary::SetAllocator(&r, nullptr, nullptr), 0);
        EXPECT_EQ(*VeskLibrary::SetPageAllocator(&r, 4096, nullptr, nullptr), 0);
        VeskLibrary::SetHostServices(&r, nullptr);
    }
    // Every block the library took from the host came back.
    EXPECT_EQ(VeskTest::Host().live.load(), 0);
}

TEST(VeskPlayerTable, HandleSurvivesShutdownAndAnswersAsBefore) {
    VeskResult r;
    auto player = std::make_unique<VeskPlayer>();
    {
        LibraryScope library;
        player = std::make_unique<VeskPlayer>();
        ASSERT_NE(player->GetPlayerObject(), nullptr);
        static std::string report;
        report.clear();
        const TextSink old = VeskSystem::SetDebugSink([](const char* t) { report += t; });
        VeskLibrary::Shutdown(); // the host broke the rule: a player outlives the library
        VeskSystem::SetDebugSink(old);
        EXPECT_NE(report.find("player " + std::to_string(player->GetSerialNumber()) + " is alive"),
                  std::string::npos);
        EXPECT_EQ(*player->LoadMovieFromUrl(&r, "a.swf"), -1);
        EXPECT_EQ(*player->SetViewportSize(&r, 10, 10), 0);
        void* block = PlayerMemory::Allocate(&player->GetPlayerObject()->heap, nullptr, 24);
        ASSERT_NE(block, nullptr);
        PlayerMemory::Free(block);
        player.reset();
    }
}

TEST(VeskPlayerThreads, TwoPlayersOnTwoThreads) {
    LibraryScope library;
    VeskPlayer a;
    VeskPlayer b;
    std::atomic<int> failures{0};
    auto drive = [&failures](VeskPlayer* p) {
        VeskResult r;
        std::vector<void*> blocks;
        for (int i = 0; i < 2000; ++i) {
            if (*p->SetDisplayOffset(&r, int16_t(i), 0) != 0 || *p->Advance(&r, 1, 0, 0, 5) != -11)
                ++failures;
            blocks.push_back(PlayerMemory::Allocate(&p->GetPlayerObject()->heap, nullptr, size_t(8 + i % 70)));
            if (blocks.size() > 300) {
                for (void* block : blocks)
                    PlayerMemory::Free(block);
                blocks.clear();
            }
        }
        for (void* block : blocks)
            PlayerMemory::Free(block);
    };
    std::thread ta(drive, &a);
    std::thread tb(drive, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(VeskPlayerThreads, OnePlayerSharedByTwoThreadsIsSerialised) {
    LibraryScope library;
    VeskPlayer player;
    auto drive = [&player](int16_t value) {
        VeskResult r;
        for (int i = 0; i < 2000; ++i) {
            player.SetDisplayOffset(&r, value, value);
            int16_t x, y;
            player.GetDisplayOffset(&r, &x, &y);
            (void)x;
            (void)y;
        }
    };
    std::thread t1(drive, 1);
    std::thread t2(drive, 2);
    t1.join();
    t2.join();
    int16_t x, y;
    VeskResult r;
    player.GetDisplayOffset(&r, &x, &y);
    EXPECT_EQ(x, y);
}

} // namespace
