#include "ostrel/core/core.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/threadvariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Ostrel;

TEST(ThreadVariable, EachThreadSeesItsOwnValue) {
    ThreadVariable<unsigned int> variable(7);
    EXPECT_EQ(variable.Get(), 7u);
    variable.Set(1);
    std::thread other([&] {
        EXPECT_EQ(variable.Get(), 7u); // the read enters the default
        variable.Set(2);
        EXPECT_EQ(variable.Get(), 2u);
    });
    other.join();
    EXPECT_EQ(variable.Get(), 1u);
    // The other thread's entry went with it.
    EXPECT_EQ(variable.GetEntryCount(), 1u);
    variable.ClearCurrentThread();
    EXPECT_EQ(variable.GetEntryCount(), 0u);
    EXPECT_EQ(variable.Get(), 7u);
    variable.ClearAll();
    EXPECT_EQ(variable.GetEntryCount(), 0u);
}

TEST(ThreadVariable, RegistryLifeCycle) {
    ThreadVariableRegistry& registry = ThreadVariableRegistry::Get();
    const uint32_t before = registry.GetCount();
    {
        ThreadVariable<int> a(1);
        ThreadVariable<int> b(2);
        EXPECT_EQ(registry.GetCount(), before + 2);
        a.Set(5);
        b.Set(6);
        registry.ThreadEnded();
        EXPECT_EQ(a.GetEntryCount(), 0u);
        EXPECT_EQ(b.Get(), 2);
        registry.ClearAll();
        EXPECT_EQ(b.GetEntryCount(), 0u);
    }
    EXPECT_EQ(registry.GetCount(), before);

    // A registry that is gone no longer touches its variables.
    auto* gone = new ThreadVariableRegistry();
    ThreadVariable<int> c(3);
    gone->Register(&c); // c is already in the process registry: nothing happens
    delete gone;
    EXPECT_EQ(c.Get(), 3);
}

// Four threads signal errors and push contexts at once; each reads back only its own.
TEST(ThreadVariable, LastErrorsAndSecurityContextsStayPerThread) {
    Core* core = new Core();
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(Core::GetCore(), core);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 1; t <= 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (uint32_t i = 0; i < 500; ++i) {
                SystemError::SignalError(nullptr, 0, 0xE0000000u + t, t * 1000 + i);
                Core::GetCore()->PushSecurityContext(t, 100 + t, "ctx");
                if (SystemError::GetLastErrorCode() != 0xE0000000u + t ||
                    SystemError::GetLastErrorExtra() != t * 1000 + i || GetCallerPid() != t ||
                    GetCallerCid() != 100 + t)
                    failures.fetch_add(1);
                Core::GetCore()->PopSecurityContext();
                if (GetCallerPid() != 0 || GetCallerCid() != 0)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);

    core->PushSecurityContext(7, 9, "");
    EXPECT_EQ(GetCallerPid(), 7u);
    EXPECT_EQ(GetCallerCid(), 9u);
    std::thread([] {
        EXPECT_EQ(GetCallerPid(), 0u);
        EXPECT_EQ(GetCallerCid(), 0u);
    }).join();
    core->PushSecurityContext(8, 10, "inner");
    EXPECT_STREQ(core->GetCurrentContextName().CStr(), "inner");
    core->PopSecurityContext();
    EXPECT_EQ(core->GetCurrentPrincipal(), 7u);
    core->PopSecurityContext();
    core->PopSecurityContext(); // an empty stack: nothing happens
    EXPECT_EQ(GetCallerPid(), 0u);
    EXPECT_STREQ(core->GetCurrentContextName().CStr(), "");
    core->ReleaseRef();
    EXPECT_EQ(Core::GetCore(), nullptr);
    EXPECT_EQ(GetCallerPid(), 0u);
}

// Threads made after others ended (the kernel reuses their ids) start from the defaults.
TEST(ThreadVariable, NewThreadsNeverInheritAnEndedThreadsValues) {
    Core* core = new Core();
    ASSERT_NE(core, nullptr);
    int inherited = 0;
    for (int i = 0; i < 200; ++i) {
        std::thread t([&inherited, i] {
            if (SystemError::GetLastErrorCode() != 0 || SystemError::GetLastErrorExtra() != 0 || GetCallerPid() != 0)
                ++inherited;
            SystemError::SignalError(nullptr, 0, 0xE000000F, static_cast<uint32_t>(i + 1));
            Core::GetCore()->PushSecurityContext(static_cast<uint32_t>(i + 1), 1, "left behind");
        });
        t.join();
    }
    EXPECT_EQ(inherited, 0);
    EXPECT_EQ(core->GetSecurityContexts()->GetEntryCount(), 1u); // only this thread's
    core->ReleaseRef();
}
