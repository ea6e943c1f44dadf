// The engine context's world requests on a frame clock the test drives (post, collect,
// process per frame): delays, the removal countdown, unload-the-others with kept worlds,
// ring overflow and re-posts, change-world de-duplication and loads, the callback lists.

#include "app/enginecallbacklist.h"
#include "app/enginecontext.h"
#include "app/gamebootstrap.h"
#include "engine/onlineservices/onlineservices.h"
#include "engine/world/world.h"
#include "game/world/whiteroommanager.h"
#include "kestle/thread/debugoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

uint32_t g_contextTestFrame = 0;
uint32_t ContextTestClock() { return g_contextTestFrame; }

std::vector<std::string>* g_contextLog = nullptr;
void ContextNote(const std::string& text) {
    if (g_contextLog)
        g_contextLog->push_back(text);
}

struct ContextWorld : World {
    explicit ContextWorld(std::string n) : name(std::move(n)) {}
    std::string name;
    std::function<void()> onUnload;
    void OnAddedToEngine() override {
        World::OnAddedToEngine();
        ContextNote("added " + name);
    }
    void Unload() override {
        ContextNote("unload " + name);
        if (onUnload)
            onUnload();
    }
    void Initialize() override { ContextNote("initialise " + name); }
};

struct ContextOnline : OnlineServices {
    void TrackWorldChange(World* world) override { ContextNote("track change " + static_cast<ContextWorld*>(world)->name); }
    void TrackWorldUnload(World* world) override { ContextNote("track unload " + static_cast<ContextWorld*>(world)->name); }
};

struct ContextNode : EngineCallbackNode {
    std::string name;
    std::function<void()> extra;
    void OnCallback(World* world) override {
        ContextNote(name + (world ? " " + static_cast<ContextWorld*>(world)->name : std::string()));
        if (extra)
            extra();
    }
};

class EngineContextTest : public testing::Test {
protected:
    void SetUp() override {
        g_contextTestFrame = 1;
        g_contextLog = &log;
        context = EngineContext::Create();
        context->SetFrameClock(&ContextTestClock);
        OnlineServices::SetInstance(&online);
    }
    void TearDown() override {
        OnlineServices::SetInstance(nullptr);
        EngineContext::Destroy();
        g_contextLog = nullptr;
    }
    // One frame start: the frame index advances, then collect and process.
    void Frame() {
        ++g_contextTestFrame;
        context->CollectRequests();
        context->ProcessRequests();
    }
    ContextWorld* Make(const char* name) {
        worlds.push_back(std::make_unique<ContextWorld>(name));
        return worlds.back().get();
    }
    bool Has(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

    EngineContext* context = nullptr;
    ContextOnline online;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ContextWorld>> worlds;
};

TEST_F(EngineContextTest, DelayedRequestRunsInTheFirstFrameAtOrPastItsFrame) {
    const uint32_t kDelays[] = {0, 1, 6};
    for (uint32_t delay : kDelays) {
        SCOPED_TRACE(delay);
        ContextWorld* w = Make("w");
        const uint32_t posted = g_contextTestFrame;
        ASSERT_TRUE(context->SetCurrentWorld(w, false, delay));
        uint32_t ranAt = 0;
        for (int i = 0; i < 10 && ranAt == 0; ++i) {
            Frame();
            if (context->GetCurrentWorld() == w)
                ranAt = g_contextTestFrame;
        }
        EXPECT_EQ(ranAt, std::max(posted + delay, posted + 1)) << "the first frame whose index is at least n + d";
        EXPECT_EQ(context->GetRingCount(), 0u);
    }
}

TEST_F(EngineContextTest, RemovedWorldIsMarkedUnloadedFourFramesAfterItsRemoval) {
    ContextWorld* w = Make("a");
    context->AddWorld(w);
    Frame();
    ASSERT_TRUE(context->IsLoaded(w));
    EXPECT_EQ(w->GetEngineAddCount(), 1u);
    context->RemoveWorld(w);
    Frame();
    const uint32_t removedAt = g_contextTestFrame;
    EXPECT_FALSE(context->IsLoaded(w));
    EXPECT_TRUE(Has("unload a"));
    EXPECT_TRUE(context->IsUnloading());
    for (int i = 0; i < 4; ++i) {
        Frame();
        EXPECT_NE(w->GetState(), World::kUnloaded) << "frame " << g_contextTestFrame;
        EXPECT_TRUE(context->IsUnloading());
    }
    Frame();
    EXPECT_EQ(g_contextTestFrame, removedAt + 5);
    EXPECT_EQ(w->GetState(), World::kUnloaded);
    EXPECT_FALSE(context->IsUnloading());
    EXPECT_TRUE(Has("track unload a"));
    EXPECT_EQ(context->GetRingCount(), 0u);
}

TEST_F(EngineContextTest, MakeCurrentWithUnloadOthersKeepsTheKeptWorldsAndTheNewCurrent) {
    ContextWorld* a = Make("a");
    ContextWorld* b = Make("b");
    ContextWorld* c = Make("c");
    ContextWorld* d = Make("d");
    for (ContextWorld* w : {a, b, c, d})
        context->AddWorld(w);
    context->KeepWorld(b);
    ContextNode before, after;
    before.name = "C";
    after.name = "A";
    context->GetCallbackLists().beforeCurrentChanges.Link(&before);
    context->GetCallbackLists().afterCurrentChanged.Link(&after);
    Frame();
    log.clear();
    context->SetCurrentWorld(c, true, 0);
    Frame();
    const std::vector<std::string> expected = {"C", "unload a", "unload d", "track change c", "A"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(context->GetCurrentWorld(), c);
    EXPECT_EQ(context->GetWorldCount(), 2u);
    EXPECT_TRUE(context->IsLoaded(b));
    EXPECT_TRUE(context->IsLoaded(c));
    EXPECT_FALSE(context->IsUnloading()) << "make-current does not set the unloading byte";

    // Making it current again changes nothing and calls no list.
    log.clear();
    context->SetCurrentWorld(c, true, 0);
    Frame();
    EXPECT_TRUE(log.empty());
    // Releasing b and removing the others unloads it.
    context->ReleaseWorld(b);
    Frame();
    EngineContext::Request others;
    others.kind = EngineContext::kRemoveOthers;
    context->Post(others);
    Frame();
    EXPECT_TRUE(Has("unload b"));
    EXPECT_TRUE(Has("unload c")) << "the current world is not exempt from remove-the-others";
    EXPECT_TRUE(context->IsUnloading());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(a->GetState(), World::kUnloaded);
    EXPECT_EQ(d->GetState(), World::kUnloaded);
    EXPECT_EQ(b->GetState(), World::kUnloaded);
}

TEST_F(EngineContextTest, FullRingRefusesAndReportsEveryDroppedPost) {
    static std::vector<std::string>* s_lines = nullptr;
    std::vector<std::string> lines;
    s_lines = &lines;
    Kestle::OutputEntry entry{[](uint32_t, const char* text) { s_lines->push_back(text); }, 0, 0x5EC7,
                              [](const Kestle::OutputEntry* e, uint32_t level, const char* text) { e->output(level, text); }};
    ASSERT_TRUE(Kestle::AddOutput(entry));
    for (uint32_t i = 0; i < EngineContext::kRingCapacity; ++i)
        ASSERT_TRUE(context->ReleaseWorld(nullptr));
    EXPECT_FALSE(context->ReleaseWorld(nullptr));
    EXPECT_FALSE(context->AddWorld(nullptr));
    Kestle::RemoveOutput(entry);
    EXPECT_EQ(context->GetDroppedCount(), 2u);
    EXPECT_EQ(context->GetPostedCount(), int32_t(EngineContext::kRingCapacity)) << "a dropped post is not counted";
    int reported = 0;
    for (const std::string& line : lines)
        reported += line.find("request ring full") != std::string::npos;
    EXPECT_EQ(reported, 2);
    Frame();
    EXPECT_EQ(context->GetRingCount(), 0u);
    EXPECT_EQ(context->GetPendingCount(), 0);
}

TEST_F(EngineContextTest, DelayedRequestsInAFullRingAreAllPostedAgain) {
    ContextWorld* w = Make("w");
    for (uint32_t i = 0; i < EngineContext::kRingCapacity; ++i)
        ASSERT_TRUE(context->SetCurrentWorld(w, false, 3));
    Frame();
    EXPECT_EQ(context->GetDroppedCount(), 0u);
    EXPECT_EQ(context->GetRingCount(), EngineContext::kRingCapacity) << "every delayed request went back";
    Frame();
    Frame();
    EXPECT_EQ(context->GetCurrentWorld(), w);
    EXPECT_EQ(context->GetRingCount(), 0u);
}

// While a removal runs, another thread fills the ring: the countdown that the removal
// posts still finds the removed request's slot, so the world is unloaded and the
// unloading byte cleared.
TEST_F(EngineContextTest, RemovalCountdownIsNotCrowdedOutByPostsFromOtherThreads) {
    ContextWorld* w = Make("w");
    context->AddWorld(w);
    Frame();
    int refused = 0;
    w->onUnload = [&] {
        std::thread filler([&] {
            while (context->ReleaseWorld(nullptr)) {
            }
            ++refused;
        });
        filler.join();
    };
    context->RemoveWorld(w);
    Frame();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(context->GetRingCount(), EngineContext::kRingCapacity);
    for (int i = 0; i < 6 && w->GetState() != World::kUnloaded; ++i)
        Frame();
    EXPECT_EQ(w->GetState(), World::kUnloaded);
    EXPECT_FALSE(context->IsUnloading());
}

World* g_contextLoadedWorld = nullptr;
uint32_t g_contextLoadedID = 0;
World* ContextTestLoader(uint32_t id, int32_t) {
    g_contextLoadedID = id;
    return g_contextLoadedWorld;
}
int g_contextCallbackCalls = 0;
void ContextTestLoadedCallback(World*) { ++g_contextCallbackCalls; }

TEST_F(EngineContextTest, ChangeWorldIsDeduplicatedLoadsSixFramesLaterAndBecomesCurrent) {
    ContextWorld* next = Make("next");
    g_contextLoadedWorld = next;
    context->SetWorldLoader(&ContextTestLoader);
    ContextNode loaded;
    loaded.name = "B";
    context->GetCallbackLists().afterWorldLoaded.Link(&loaded);
    ASSERT_TRUE(context->ChangeWorld(0x1234, nullptr, 0));
    EXPECT_TRUE(EngineContext::IsWorldChangePending());
    EXPECT_FALSE(context->ChangeWorld(0x5678, nullptr, 0)) << "a second change while one is pending";
    Frame();
    const uint32_t changedAt = g_contextTestFrame;
    while (context->GetCurrentWorld() != next && g_contextTestFrame < changedAt + 12)
        Frame();
    EXPECT_EQ(g_contextLoadedID, 0x1234u);
    EXPECT_EQ(context->GetCurrentWorld(), next);
    EXPECT_GE(g_contextTestFrame, changedAt + EngineContext::kChangeWorldLoadDelay);
    EXPECT_FALSE(EngineContext::IsWorldChangePending());
    EXPECT_TRUE(context->IsLoaded(next));
    EXPECT_TRUE(Has("initialise next"));
    EXPECT_TRUE(Has("B next"));
    next->GetClock().Advance(0.0f);
    EXPECT_EQ(next->GetClock().GetHoldLevel(), 1) << "a changed-to world arrives with its clock held";
    EXPECT_TRUE(context->ChangeWorld(0x9999, nullptr, 0)) << "accepted again once the change completed";
    EngineContext::ClearWorldChangePending();
}

TEST_F(EngineContextTest, LoadWorldAsyncCallsBackAndLoadWorldAddsAtOnce) {
    ContextWorld* a = Make("a");
    context->SetWorldLoader(&ContextTestLoader);
    g_contextLoadedWorld = a;
    g_contextCallbackCalls = 0;
    context->LoadWorld(7, 0, 0, 0);
    Frame();
    EXPECT_TRUE(context->IsLoaded(a)) << "the synchronous load adds in the same frame";
    const std::vector<std::string> expected = {"initialise a", "added a"};
    EXPECT_EQ(log, expected);

    ContextWorld* b = Make("b");
    g_contextLoadedWorld = b;
    context->LoadWorldAsync(8, 0, &ContextTestLoadedCallback, 0, 0);
    Frame();
    EXPECT_FALSE(context->IsLoaded(b)) << "added by the loaded request of a later frame";
    Frame();
    EXPECT_TRUE(context->IsLoaded(b));
    EXPECT_EQ(g_contextCallbackCalls, 1);
}

TEST_F(EngineContextTest, SuspendedContextNeitherCollectsNorExecutes) {
    ContextWorld* w = Make("w");
    context->SetSuspended(true);
    context->AddWorld(w);
    Frame();
    Frame();
    EXPECT_FALSE(context->IsLoaded(w));
    EXPECT_EQ(context->GetPostedCount(), 1);
    context->SetSuspended(false);
    Frame();
    EXPECT_TRUE(context->IsLoaded(w));
}

TEST_F(EngineContextTest, ActiveWorldIsTheWhiteRoomsWhileATransitionRuns) {
    ContextWorld* current = Make("current");
    ContextWorld* room = Make("room");
    context->SetCurrentWorld(current, false, 0);
    Frame();
    WhiteRoomManager whiteRoom;
    whiteRoom.GetEntries().PushBack(WhiteRoomManager::Entry{room, -1});
    whiteRoom.GetEntries().PushBack(WhiteRoomManager::Entry{nullptr, -1});
    WhiteRoomManager::SetInstance(&whiteRoom);
    struct Row {
        int32_t active;
        World* expected;
    };
    const Row kRows[] = {{-1, current}, {0, room}, {1, nullptr}, {5, nullptr}};
    for (const Row& row : kRows) {
        whiteRoom.SetActiveIndex(row.active);
        EXPECT_EQ(Engine::GetActiveWorld(), row.expected) << row.active;
    }
    WhiteRoomManager::SetInstance(nullptr);
    EXPECT_EQ(Engine::GetCurrentWorld(), current);
}

TEST(EngineContextNames, LoadGroupNameIsPCAndAtMostNineteenCharactersOfTheWorldName) {
    GameBootstrap bootstrap;
    bootstrap.GetWorlds().PushBack({"Velmora", 10});
    bootstrap.GetWorlds().PushBack({"AVeryLongWorldNameBeyondNineteen", 11});
    bootstrap.GetWorlds().PushBack({nullptr, 12});
    struct Row {
        bool withBootstrap;
        uint32_t id;
        const char* expected;
    };
    const Row kRows[] = {
        {false, 10, "PC_Unknown"},
        {true, 10, "PC_Velmora"},
        {true, 11, "PC_AVeryLongWorldNameB"},
        {true, 12, "PC_"},
        {true, 99, "PC_Unknown"},
    };
    for (const Row& row : kRows) {
        Engine::SetGameBootstrap(row.withBootstrap ? &bootstrap : nullptr);
        char name[32];
        EngineContext::MakeLoadGroupName(row.id, name, sizeof name);
        EXPECT_STREQ(name, row.expected) << row.id;
    }
    Engine::SetGameBootstrap(nullptr);
}

TEST(EngineCallbackList, NodesMayUnlinkThemselvesOrTheirSuccessorDuringTheCall) {
    std::vector<std::string> calls;
    g_contextLog = &calls;
    EngineCallbackList list;
    ContextNode a, b, c, d, e;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    d.name = "d";
    e.name = "e";
    a.extra = [&] { a.Unlink(); };
    c.extra = [&] { d.Unlink(); };
    for (ContextNode* n : {&a, &b, &c, &d, &e})
        list.Link(n);
    list.Call(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(list.GetCount(), 3u);
    calls.clear();
    list.Call(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "e"}));
    g_contextLog = nullptr;
}

} // namespace
