#include "ostrel/core/coresettings.h"
#include "ostrel/core/logdevice.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/string.h"
#include "ostrel/core/watermark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace Ostrel;

TEST(MutexPrimitive, RecursiveAndSkippedWhileLockingIsOff) {
    MutexPrimitive lock(8);
    EXPECT_EQ(lock.GetNumber(), 8u);
    EXPECT_EQ(MutexPrimitive(lock).GetNumber(), 8u);
    lock.Enter();
    lock.Enter();
    EXPECT_TRUE(lock.IsHeldByCaller());
    lock.Leave();
    lock.Leave();
    EXPECT_FALSE(lock.IsHeldByCaller());

    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        lock.EnterRaw();
        held = true;
        while (!release)
            std::this_thread::yield();
        lock.LeaveRaw();
    });
    while (!held)
        std::this_thread::yield();
    SetNoLockFlag(true);
    lock.Enter(); // returns at once although the other thread holds it
    lock.Leave();
    {
        ScopedCS scope(lock);
    }
    SetNoLockFlag(false);
    release = true;
    holder.join();

    SetThreadedScheduling(false);
    SetThreadSafety(true);
    EXPECT_FALSE(GetThreadedScheduling());
    EXPECT_TRUE(GetThreadSafety());
    EXPECT_EQ(GetCoreLock().GetNumber(), 2u);
    EXPECT_EQ(GetRefCountLock().GetNumber(), 0u);
}

TEST(LogDeviceConsole, WritesTheLineAndALineEnd) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    LogDeviceConsole device(stream);
    device.Output(String("first"));
    device.Output(String("second"));
    std::rewind(stream);
    char text[32] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, stream);
    EXPECT_EQ(std::string(text, n), "first\nsecond\n");
    std::fclose(stream);
}

TEST(WaterMark, MarksFollowTheUpdates) {
    WaterMark unstarted("Packet Quantity", false, 60000, "");
    unstarted.Add(5);
    EXPECT_TRUE(unstarted.IsStarted());
    EXPECT_EQ(unstarted.GetCurrent(), 5u);
    EXPECT_EQ(unstarted.GetHigh(), 5u);
    EXPECT_EQ(unstarted.GetLow(), 5u);

    WaterMark started("Scheduler Jobs", true, 60000, "");
    started.Add(3);
    started.Subtract(2);
    EXPECT_EQ(started.GetCurrent(), 1u);
    EXPECT_EQ(started.GetHigh(), 3u);
    EXPECT_EQ(started.GetLow(), 0u);

    WaterMark setting("Busy", true, 2000, "");
    setting.Set(7);
    setting.Set(2);
    EXPECT_EQ(setting.GetHigh(), 7u);
    EXPECT_EQ(setting.GetLow(), 0u);
    setting.Start(4);
    EXPECT_EQ(setting.GetHigh(), 4u);
    EXPECT_EQ(setting.GetLow(), 4u);
    EXPECT_STREQ(setting.GetName().CStr(), "Busy");
}

#ifndef NDEBUG
TEST(MutexPrimitive, LockOrderViolationsAreCounted) {
    Ostrel::MutexPrimitive core(2), dispatch(8), queue(16);
    uint32_t before = Ostrel::MutexPrimitive::GetLockOrderViolations();
    {
        Ostrel::ScopedCS a(core);
        Ostrel::ScopedCS b(dispatch);
        Ostrel::ScopedCS c(queue);
        Ostrel::ScopedCS again(dispatch); // re-entering a held lock is not a new order
        (void)again;
    }
    EXPECT_EQ(Ostrel::MutexPrimitive::GetLockOrderViolations(), before);
    {
        Ostrel::ScopedCS b(dispatch);
        core.Enter();
        core.Leave();
    }
    EXPECT_EQ(Ostrel::MutexPrimitive::GetLockOrderViolations(), before + 1); // 2 after 8
}
#endif
