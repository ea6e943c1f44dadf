#include "eventtestsupport.h"

#include "engine/task/callbacktask.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <latch>
#include <thread>

namespace {

using Log = std::vector<std::tuple<int, int, int>>;

class EventManagerTest : public EventTest {};

TEST_F(EventManagerTest, PostsFromEightThreadsDuringDispatchArriveOnceInOrder) {
    constexpr int kThreads = 8;
    constexpr int kPosts = 10000;
    Recorder sink(&log, 1);
    std::atomic<int> running{kThreads};
    // Events that outlive every dispatch: a starved poster thread may let two
    // dispatches pass between making and posting, which a temporary must not.
    std::vector<std::vector<SeqEvent>> events(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        events[size_t(t)].reserve(kPosts);
        for (int i = 0; i < kPosts; ++i)
            events[size_t(t)].emplace_back(t, i);
    }
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                events[size_t(t)][size_t(i)].PostByHandle(sink.listener);
            running.fetch_sub(1);
        });
    while (running.load() > 0)
        manager->DispatchEvents();
    for (auto& p : posters)
        p.join();
    manager->DispatchEvents();
    manager->DispatchEvents();
    EXPECT_EQ(manager->GetQueuedCount(), 0u);
    ASSERT_EQ(log.size(), size_t(kThreads * kPosts));
    std::vector<int> next(kThreads, 0);
    for (auto& [who, source, seq] : log) {
        ASSERT_EQ(seq, next[source]) << "thread " << source;
        ++next[source];
    }
}

TEST_F(EventManagerTest, PostsMadeByHandlersArriveInTheSameDispatchAfterEarlierOnes) {
    Recorder a(&log, 1);
    Recorder b(&log, 2);
    Channel* channel = EventChannels::GetUIChannel();
    JoinChannel(b.listener, channel);
    a.action = [&](SeqEvent* e) {
        if (e->sequence == 1)
            EventTemporaries::Create<SeqEvent>(0, 3)->Post(channel);
    };
    EventTemporaries::Create<SeqEvent>(0, 1)->PostByHandle(a.listener);
    EventTemporaries::Create<SeqEvent>(0, 2)->PostByHandle(b.listener);
    SmallArray<EventListener*> both;
    both.PushBack(a.listener);
    both.PushBack(b.listener);
    EventTemporaries::DuplicateEvent(&*std::make_unique<SeqEvent>(0, 4))->PostToListenerArray(both);
    manager->DispatchEvents();
    EXPECT_EQ(log, (Log{{1, 0, 1}, {2, 0, 2}, {1, 0, 4}, {2, 0, 4}, {2, 0, 3}}));
}

TEST_F(EventManagerTest, DelayedPostsFallDueOnTheEngineClock) {
    struct Case {
        const char* name;
        uint32_t delay;
        float advance;  // ms before the dispatch
        bool pause;     // paused at post time
        bool killListener;
        bool delivered;
    };
    const Case cases[] = {
        {"due", 100, 100, false, false, true},
        {"not due", 100, 99, false, false, false},
        {"zero ms", 0, 0, false, false, true},
        {"paused before due", 100, 200, true, false, false},
        {"dead listener", 0, 0, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        log.clear();
        auto* sink = new Recorder(&log, 1);
        SeqEvent event(0, 7);
        event.PostByHandleDelayed(sink->listener, test.delay);
        ASSERT_EQ(manager->GetDelayedCount(), 1u);
        if (test.killListener) {
            delete sink;
            sink = nullptr;
        }
        if (test.pause)
            manager->PauseDelayedForTest(clock.GetTotalTicks());
        Advance(test.advance);
        manager->DispatchEvents();
        EXPECT_EQ(log.size(), test.delivered ? 1u : 0u);
        if (!test.delivered && !test.killListener)
            EXPECT_EQ(manager->GetDelayedCount(), 1u);
        else
            EXPECT_EQ(manager->GetDelayedCount(), 0u);
        manager->ClearDelayedForTest();
        delete sink;
    }
}

TEST_F(EventManagerTest, ManyDelayedPostsDueAtOnceAllArriveAfterTheQueuedOnes) {
    Recorder sink(&log, 1);
    Channel* channel = EventChannels::GetVillaChannel();
    JoinChannel(sink.listener, channel);
    for (int i = 0; i < 300; ++i) {
        SeqEvent event(1, i);
        i % 2 ? event.PostWithArgument(channel, 50) : event.PostByHandleDelayed(sink.listener, 50);
    }
    // The poster's own event may die at once: the records hold copies.
    Advance(50);
    EventTemporaries::Create<SeqEvent>(0, 0)->PostByHandle(sink.listener);
    manager->DispatchEvents();
    ASSERT_EQ(log.size(), 301u);
    EXPECT_EQ(log[0], std::make_tuple(1, 0, 0));
    std::vector<bool> seen(300, false);
    for (size_t i = 1; i < log.size(); ++i)
        seen[size_t(std::get<2>(log[i]))] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300);
    EXPECT_EQ(manager->GetDelayedCount(), 0u);
}

TEST_F(EventManagerTest, PostsOfDelayedHandlersAreDroppedAtTheEndOfTheDispatch) {
    Recorder sink(&log, 1);
    sink.action = [&](SeqEvent* e) {
        if (e->sequence == 1)
            EventTemporaries::Create<SeqEvent>(0, 2)->PostByHandle(sink.listener);
    };
    SeqEvent(0, 1).PostByHandleDelayed(sink.listener, 0);
    manager->DispatchEvents();
    EXPECT_EQ(manager->GetQueuedCount(), 0u);
    manager->DispatchEvents();
    EXPECT_EQ(log, (Log{{1, 0, 1}}));
}

TEST_F(EventManagerTest, EmptyDispatchStillReleasesTemporariesAndTheFrameTaskDispatches) {
    const uint32_t before = EventTemporaries::GetGeneration();
    manager->DispatchEvents();
    EXPECT_EQ(EventTemporaries::GetGeneration(), before + 1);

    Recorder sink(&log, 1);
    System::CallbackTask task(EventManager::kDispatchTaskName);
    EventManager::BindDispatchTask(&task);
    EventTemporaries::Create<SeqEvent>(0, 1)->PostByHandle(sink.listener);
    ASSERT_TRUE(task.GetCallback().IsBound());
    task.GetCallback()();  // what the task runs once the scheduler hands it out
    EXPECT_EQ(log, (Log{{1, 0, 1}}));
    EXPECT_EQ(EventTemporaries::GetGeneration(), before + 2);
}

TEST_F(EventManagerTest, ListenerComponentReceivesPostsAndSendsForItsEntity) {
    Entity* entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    SeqEvent event(0, 1);
    event.SendToTarget(entity);
    event.PostToTarget(entity);
    manager->DispatchEvents();
    EXPECT_TRUE(log.empty());

    auto* component = static_cast<EventListenerComponent*>(Engine::CreateInstance<EventListenerComponent>(0, nullptr));
    entity->AddComponent(static_cast<Component*>(Engine::CreateInstance<Component>(0, nullptr)));
    entity->AddComponent(component);
    EXPECT_EQ(event.GetReceiver(entity), component->GetListener());
    component->GetListener()->SetHandler(MakeEventHandler<SeqEvent>(
        [&](SeqEvent* e) { log.emplace_back(9, e->source, e->sequence); }));
    event.SendToTarget(entity);
    EventTemporaries::Create<SeqEvent>(0, 2)->PostToTarget(entity);
    SmallArray<Entity*> entities;
    entities.PushBack(entity);
    entities.PushBack(nullptr);
    EventTemporaries::Create<SeqEvent>(0, 3)->PostToEntities(entities);
    SeqEvent(0, 4).PostToTargetDelayed(entity, 0);
    manager->DispatchEvents();
    EXPECT_EQ(log, (Log{{9, 0, 1}, {9, 0, 2}, {9, 0, 3}, {9, 0, 4}}));
    Object::Delete(component);
    Object::Delete(entity);
}

// Another thread makes a temporary before a dispatch and posts it while the
// next dispatch delivers its delayed posts (after the last queued pass): the
// post is kept for the following dispatch on a copy, and the original set is
// freed under it without harm.
TEST_F(EventManagerTest, LatePostsFromOtherThreadsAreCarriedToTheNextDispatch) {
    Recorder sink(&log, 1);
    Recorder trigger(&log, 2);
    std::latch made(1);
    std::latch postNow(1);
    std::latch posted(1);
    std::thread poster([&] {
        SeqEvent* early = EventTemporaries::Create<SeqEvent>(5, 1);
        made.count_down();
        postNow.wait();
        early->PostByHandle(sink.listener);
        EventTemporaries::Create<SeqEvent>(5, 2)->PostByHandle(sink.listener);
        posted.count_down();
    });
    made.wait();
    manager->DispatchEvents();  // the poster's temporary is now in the retired set
    trigger.action = [&](SeqEvent*) {
        postNow.count_down();
        posted.wait();
    };
    SeqEvent(0, 0).PostByHandleDelayed(trigger.listener, 0);
    manager->DispatchEvents();  // frees the retired set: the carried post needs a copy
    poster.join();
    EXPECT_EQ(log, (Log{{2, 0, 0}}));
    EXPECT_EQ(manager->GetQueuedCount(), 2u);
    manager->DispatchEvents();
    EXPECT_EQ(log, (Log{{2, 0, 0}, {1, 5, 1}, {1, 5, 2}}));
    manager->DispatchEvents();
    EXPECT_EQ(log.size(), 3u);
}

#if defined(KV_ASAN)
// The pool's released bytes are poisoned: a read of a freed temporary is caught.
TEST_F(EventManagerTest, ReadingAReleasedPooledTemporaryIsCaught) {
    SeqEvent* stale = EventTemporaries::Create<SeqEvent>(0, 41);
    manager->DispatchEvents();
    EXPECT_EQ(stale->sequence, 41);  // retired, still alive
    manager->DispatchEvents();
    EXPECT_DEATH(std::printf("%d\n", static_cast<volatile SeqEvent*>(stale)->sequence), "use-after-poison");
}
#endif

#ifndef NDEBUG
TEST_F(EventManagerTest, PostingATemporaryTooLateTripsTheAssertion) {
    Recorder sink(&log, 1);
    SeqEvent* stale = EventTemporaries::Create<SeqEvent>(0, 1);
    const uint32_t made = stale->GetTemporaryGeneration();
    manager->DispatchEvents();
    manager->DispatchEvents();
    EXPECT_EQ(EventTemporaries::GetGeneration() - made, 2u);
    SeqEvent late(0, 2);
    late.SetTemporaryGeneration(made);  // stands for the freed temporary
    EXPECT_DEATH(late.PostByHandle(sink.listener), "");
    late.SetTemporaryGeneration(0);
}
#endif

} // namespace
