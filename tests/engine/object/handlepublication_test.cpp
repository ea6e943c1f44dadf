// The loading thread creates and binds objects in deferred mode while an engine
// thread resolves handles to them; nothing is visible to the engine thread until
// the load pass is committed and published. Run under ThreadSanitizer too.
#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/objectmanager.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"
#include "kestle/thread/threadlocal.h"
#include "system/loading/loading.h"
#include "system/loading/loadingthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr ObjectID kFirstID = 9000;

class HandlePublication : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registry.Initialize());
        Kestle::SetThreadContextRegistry(&m_registry);
        ASSERT_TRUE(m_errors.StartUp(&m_registry));
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
        StartTestObjectModel();
        ASSERT_TRUE(LoadingThread::Start());
    }
    void TearDown() override {
        HandleManager::Get()->SetMode(HandleManager::kModeImmediate);
        LoadingControl::Shutdown();
        StopTestObjectModel();
        System::Thread::ShutdownRoles();
        System::ThreadLocal::ResetReservations();
        m_errors.ShutDown();
        Kestle::SetThreadContextRegistry(nullptr);
    }

    Kestle::ThreadContextRegistry m_registry;
    Kestle::ThreadErrorState m_errors;
};

struct LoadPass {
    int32_t count = 0;
    std::vector<Reference>* references = nullptr;
    std::atomic<int32_t> bound{0};
    std::atomic<int32_t> visibleToLoader{0};
    std::atomic<bool> go{false};
    std::atomic<bool> committed{false};

    static void Run(void* user) {
        auto* pass = static_cast<LoadPass*>(user);
        // The loading thread sees every object it binds.
        Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
        while (!pass->go.load(std::memory_order_acquire))
            std::this_thread::yield();
        for (int32_t i = 0; i < pass->count; ++i) {
            HandleManagerLock hold;  // created and bound in one step
            auto* dog = static_cast<Dog*>(Engine::CreateInstance<Dog>(kFirstID + ObjectID(i), nullptr));
            dog->legs = 100 + i;
            Reference& r = (*pass->references)[size_t(i)];
            r.Acquire(kFirstID + ObjectID(i), dog);
            if (r.Get() == dog)
                pass->visibleToLoader.fetch_add(1, std::memory_order_relaxed);
            pass->bound.store(i + 1, std::memory_order_release);
        }
        HandleManager::Get()->CommitPendingBindings();
        pass->committed.store(true, std::memory_order_release);
    }
};

TEST_F(HandlePublication, BindingsOfALoadPassAppearOnlyAfterCommitAndPublish) {
    HandleManager* manager = HandleManager::Get();
    manager->SetMode(HandleManager::kModeDeferred);
    const int32_t live = Dog::s_live.load();
    constexpr int32_t kCount = 200;
    std::vector<Reference> references(kCount);
    LoadPass pass;
    pass.count = kCount;
    pass.references = &references;
    LoadingControl::QueueCallback(&LoadPass::Run, &pass);
    pass.go.store(true, std::memory_order_release);

    // The engine thread resolves what is bound so far: it must read null.
    int32_t seenHidden = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pass.committed.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
        const int32_t bound = pass.bound.load(std::memory_order_acquire);
        for (int32_t i = 0; i < bound; i += 7) {
            Handle h;
            h.Acquire(kFirstID + ObjectID(i), nullptr);
            EXPECT_EQ(h.Get(), nullptr);
            ++seenHidden;
        }
        Handle copy;
        Handle null;
        copy = null;
    }
    ASSERT_TRUE(pass.committed.load());
    // Committed but not published: still hidden.
    Handle probe;
    probe.Acquire(kFirstID, nullptr);
    EXPECT_EQ(probe.Get(), nullptr);

    // Waiting for the loading thread publishes what was committed.
    LoadingControl::WaitUntilIdle();
    EXPECT_EQ(pass.visibleToLoader.load(), kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        Handle h;
        h.Acquire(kFirstID + ObjectID(i), nullptr);
        auto* dog = static_cast<Dog*>(h.Get());
        ASSERT_NE(dog, nullptr);
        EXPECT_EQ(dog->legs, 100 + i);
    }
    probe.Release();
    (void)seenHidden;

    // Dropping the last references queues the objects; the flush detaches them
    // and hands them to the loading thread, which destroys them.
    for (Reference& r : references)
        r.Release();
    EXPECT_EQ(Dog::s_live.load(), live + kCount);
    EXPECT_EQ(manager->GetQueuedReleaseCount(), kCount);
    manager->FlushAll();
    EXPECT_EQ(manager->GetQueuedReleaseCount(), 0);
    LoadingControl::WaitForDeletes();
    EXPECT_EQ(Dog::s_live.load(), live);
    EXPECT_EQ(ObjectManager::Get()->FindObject(kFirstID), nullptr);
}

TEST_F(HandlePublication, SwitchingBackToImmediateModeDrainsEverything) {
    HandleManager* manager = HandleManager::Get();
    manager->SetMode(HandleManager::kModeDeferred);
    const int32_t live = Dog::s_live.load();
    {
        Reference r(static_cast<Dog*>(Engine::CreateInstance<Dog>(0, nullptr)));
    }
    EXPECT_EQ(manager->GetQueuedReleaseCount(), 1);
    EXPECT_EQ(manager->SetMode(HandleManager::kModeImmediate), HandleManager::kModeDeferred);
    EXPECT_EQ(manager->GetQueuedReleaseCount(), 0);
    EXPECT_EQ(Dog::s_live.load(), live);
}

} // namespace
