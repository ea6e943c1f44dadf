#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Kestle::ThreadContext;
using Kestle::ThreadContextRegistry;

struct Counts {
    std::atomic<int> attached{0};
    std::atomic<int> detached{0};
};

bool CountEvent(void* user, uint32_t event, ThreadContext*) {
    auto* counts = static_cast<Counts*>(user);
    (event == Kestle::kThreadAttached ? counts->attached : counts->detached)++;
    return event == Kestle::kThreadAttached;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_registry.Initialize()); }
    ThreadContextRegistry m_registry;
};

TEST_F(Registry, CurrentContextIsPerThreadAndStable) {
    ThreadContext* mine = m_registry.GetCurrentContext();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->threadId, Kestle::GetCurrentThreadId());
    EXPECT_EQ(m_registry.GetCurrentContext(), mine);
    ThreadContext* theirs = nullptr;
    std::thread([&] { theirs = m_registry.GetCurrentContext(); }).join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(m_registry.GetRegisteredCount(), 2u);
    EXPECT_EQ(m_registry.GetFreeRecordCount(), ThreadContextRegistry::kPreallocatedRecords - 2);
}

TEST_F(Registry, SlotsAllocateClearAndRunOut) {
    ThreadContext* mine = m_registry.GetCurrentContext();
    for (int32_t i = 0; i < 32; ++i) {
        mine->slots[i] = 0xAA;
        EXPECT_EQ(m_registry.AllocateSlot(), i);
        EXPECT_EQ(mine->slots[i], 0u) << "a new slot starts at 0 in every record";
    }
    EXPECT_EQ(m_registry.AllocateSlot(), -1);
    m_registry.FreeSlot(7);
    EXPECT_EQ(m_registry.AllocateSlot(), 7);

    m_registry.SetSlot(3, 0x1234);
    EXPECT_EQ(m_registry.GetSlot(3), 0x1234u);
    uintptr_t value = 0;
    EXPECT_TRUE(m_registry.GetThreadSlot(Kestle::GetCurrentThreadId(), 3, &value));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_FALSE(m_registry.GetThreadSlot(0, 3, &value));
    EXPECT_FALSE(m_registry.GetThreadSlot(Kestle::GetCurrentThreadId(), 32, &value));
    EXPECT_EQ(m_registry.GetSlot(-1), 0u);
}

TEST_F(Registry, RegisterCopiesSlotsOfTheEarlierRecord) {
    Counts counts;
    ASSERT_TRUE(m_registry.AddListener(Kestle::kThreadAttached, CountEvent, &counts));
    ASSERT_TRUE(m_registry.AddListener(Kestle::kThreadDetached, CountEvent, &counts));
    EXPECT_FALSE(m_registry.AddListener(2, CountEvent, &counts));
    uint32_t before = m_registry.GetFreeRecordCount();
    std::thread([&] {
        m_registry.SetSlot(5, 55);
        EXPECT_EQ(m_registry.GetFreeRecordCount(), before - 1);
        ThreadContext own;
        own.Initialize(Kestle::GetCurrentThreadId());
        m_registry.Register(&own);
        EXPECT_EQ(own.slots[5], 55u) << "slots set before registering are kept";
        EXPECT_EQ(m_registry.GetCurrentContext(), &own);
        EXPECT_EQ(m_registry.GetFreeRecordCount(), before) << "the pool record went back";
        m_registry.Unregister(own.threadId);
        EXPECT_EQ(m_registry.GetFreeRecordCount(), before) << "an embedded record never joins the pool";
    }).join();
    EXPECT_EQ(counts.attached.load(), 1) << "registering over a record is no new attach";
    EXPECT_EQ(counts.detached.load(), 1);
    EXPECT_TRUE(m_registry.CallListeners(Kestle::kThreadAttached, nullptr)) << "results are or-ed";
    EXPECT_TRUE(m_registry.RemoveListener(Kestle::kThreadAttached, &counts));
    EXPECT_FALSE(m_registry.CallListeners(Kestle::kThreadAttached, nullptr));
}

TEST_F(Registry, ExhaustionAndReclaimWithForeignThreads) {
    // Sixteen foreign threads hold every record at once.
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    uint32_t mainAlready = m_registry.GetFreeRecordCount();
    ASSERT_EQ(mainAlready, 16u);
    std::vector<uint32_t> ids(16, 0);
    for (int i = 0; i < 16; ++i)
        holders.emplace_back([&, i] {
            ids[i] = Kestle::GetCurrentThreadId();
            EXPECT_NE(m_registry.GetCurrentContext(), nullptr);
            ready++;
            while (!release.load())
                Kestle::Sleep(1);
        });
    while (ready.load() < 16)
        Kestle::Sleep(1);
    EXPECT_EQ(m_registry.GetFreeRecordCount(), 0u);
    ThreadContext* none = reinterpret_cast<ThreadContext*>(1);
    std::thread([&] { none = m_registry.GetCurrentContext(); }).join();
    EXPECT_EQ(none, nullptr) << "a seventeenth foreign thread gets no record";

    release = true;
    for (std::thread& t : holders)
        t.join();
    // A joined thread's id lingers for a moment while the kernel finishes its exit.
    auto waitUntilGone = [](uint32_t id) {
        for (int i = 0; i < 2000 && Kestle::IsThreadAlive(id); ++i)
            Kestle::Sleep(1);
    };
    for (uint32_t id : ids)
        waitUntilGone(id);
    // The dead threads' records are reclaimed on demand.
    ThreadContext* late = nullptr;
    uint32_t lateId = 0;
    std::thread([&] {
        lateId = Kestle::GetCurrentThreadId();
        late = m_registry.GetCurrentContext();
    }).join();
    EXPECT_NE(late, nullptr);
    waitUntilGone(lateId);
    m_registry.ReclaimDeadThreads();
    EXPECT_EQ(m_registry.GetRegisteredCount(), 0u);
    EXPECT_EQ(m_registry.GetFreeRecordCount(), 16u);
}

TEST_F(Registry, ThreadIdsByPosition) {
    m_registry.GetCurrentContext();
    std::thread([&] { m_registry.GetCurrentContext(); }).join();
    std::vector<uint32_t> ids;
    uint32_t count = m_registry.ForEachThread(
        [](void* user, uint32_t id) { static_cast<std::vector<uint32_t>*>(user)->push_back(id); }, &ids);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(ids[0] == Kestle::GetCurrentThreadId() || ids[1] == Kestle::GetCurrentThreadId());
    uint32_t id = 0;
    EXPECT_FALSE(m_registry.GetThreadId(2, &id));
}

TEST_F(Registry, ErrorCodesArePerThreadAfterStartUp) {
    // The built-in accessor, whatever the framework's start-up installed.
    const Kestle::ErrorAccessor started = Kestle::SetErrorAccessor(nullptr);
    Kestle::SetErrorCode(Kestle::ErrorCode::Corrupted);
    Kestle::ThreadErrorState state;
    ASSERT_TRUE(state.StartUp(&m_registry));
    EXPECT_EQ(state.GetThreadSlot(), 0);
    EXPECT_EQ(state.GetErrorSlot(), 1);
    EXPECT_EQ(Kestle::GetThreadErrorState(), &state);

    Kestle::SetErrorCode(Kestle::ErrorCode::FileNotFound);
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        std::vector<std::thread> workers;
        std::atomic<int> wrong{0};
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                if (Kestle::GetErrorCode() != Kestle::ErrorCode::Ok)
                    wrong++;
                auto mine = static_cast<Kestle::ErrorCode>(20 + t);
                for (int i = 0; i < 200; ++i) {
                    Kestle::SetErrorCode(mine);
                    if (Kestle::GetErrorCode() != mine)
                        wrong++;
                }
            });
        for (std::thread& w : workers)
            w.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    EXPECT_EQ(Kestle::GetErrorCode(), Kestle::ErrorCode::FileNotFound);
    EXPECT_STREQ(Kestle::GetErrorName(Kestle::kCurrentErrorCode), "FileNotFound");

    state.ShutDown();
    EXPECT_EQ(Kestle::GetThreadErrorState(), nullptr);
    EXPECT_EQ(Kestle::GetErrorCode(), Kestle::ErrorCode::Corrupted) << "the process-wide code is back";
    EXPECT_EQ(m_registry.AllocateSlot(), 0) << "both slots were freed";
    Kestle::SetErrorCode(Kestle::ErrorCode::Ok);
    Kestle::SetErrorAccessor(started);
}

} // namespace
