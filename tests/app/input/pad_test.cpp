#include "app/input/pad.h"

#include "kestle/thread/clock.h"
#include "platform/time/time.h"
#include "system/math/crc32.h"
#include "tests/app/input/testpads.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using InputTest::TestPad;

uint64_t g_counter = 0;
uint64_t ReadCounter() { return g_counter; }

TEST(Pad, ConstructionAndResetClearTheState) {
    TestPad pad;
    EXPECT_TRUE(pad.IsVibrationEnabled());
    EXPECT_EQ(pad.GetMotorValue(0), 0.0f);
    EXPECT_EQ(pad.GetCurrentRealTime(), 0);
    for (int32_t b = 0; b < Pad::NbButtons; ++b)
        EXPECT_FALSE(pad.IsButtonDown(b, 0));
    pad.SetButton(Pad::Select, true);
    pad.SetStick(Pad::Left, 1.0f, 0.0f);
    ASSERT_TRUE(pad.TakeOwnership(7));
    pad.Reset();
    EXPECT_FALSE(pad.IsButtonDown(Pad::Select, 0));
    EXPECT_EQ(pad.GetStickValue(Pad::Left, 0).x, 0.0f);
    EXPECT_EQ(pad.GetOwnerToken(), 0u);
    EXPECT_EQ(pad.GetOwnerCount(), 0u);
    // Out-of-range buttons and sticks answer nothing.
    EXPECT_FALSE(pad.IsButtonDown(Pad::NbButtons, 0));
    EXPECT_FALSE(pad.IsButtonDown(-1, 0));
    EXPECT_EQ(pad.GetButtonValue(99, 0), 0.0f);
    EXPECT_EQ(pad.GetStickValue(Pad::NbSticks, 0).y, 0.0f);
}

TEST(Pad, FrameTimesRecordPressesOnTheirFirstFrame) {
    const Platform::CounterSource previous = Platform::SetCounterSource({ReadCounter, 10000000});
    System::Clock clock;
    System::Clock* previousClock = System::GetGlobalClock();
    System::SetGlobalClock(&clock);

    TestPad pad;
    struct Frame {
        uint64_t counter;
        bool down;
        int64_t pressTime;
    } const frames[] = {{100, false, 0}, {200, true, 200}, {300, true, 200}, {400, false, 200}, {500, true, 500}};
    int64_t previousTime = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.counter);
        g_counter = f.counter;
        clock.Advance(1000.0f);
        // A device read: previous state kept by the device pad itself.
        std::memcpy(const_cast<uint8_t*>(pad.GetPreviousButtons()), pad.GetCurrentButtons(), Pad::NbButtons);
        pad.SetButton(Pad::Button2, f.down);
        pad.UpdateFrameTimes();
        EXPECT_EQ(pad.GetPreviousRealTime(), previousTime);
        EXPECT_EQ(pad.GetCurrentRealTime(), int64_t(f.counter));
        EXPECT_EQ(pad.GetPressRealTime(Pad::Button2), f.pressTime);
        EXPECT_EQ(pad.GetCurrentEngineTime(), clock.GetTotalTicks());
        if (f.pressTime == int64_t(f.counter)) {
            EXPECT_EQ(pad.GetPressEngineTime(Pad::Button2), clock.GetTotalTicks());
        }
        previousTime = int64_t(f.counter);
    }
    System::SetGlobalClock(previousClock);
    Platform::SetCounterSource(previous);
}

TEST(Pad, DescriptorIsAbstractWithThreeNestedEnums) {
    const ClassDescriptor* d = Pad::GetStaticClassDescriptor();
    EXPECT_EQ(Pad::kClassID, Crc32::HashStringConst("Pad"));
    EXPECT_EQ(d->classID, Pad::kClassID);
    EXPECT_EQ(d->baseClassID, ManagedObject::kClassID);
    EXPECT_EQ(d->create, nullptr);
    EXPECT_EQ(d->propertyCount, 0u);
    ASSERT_EQ(d->enumCount, 3u);
    EXPECT_STREQ(d->enums[0].fullName, "Pad::PadType");
    EXPECT_EQ(d->enums[0].valueCount, 4u);
    EXPECT_STREQ(d->enums[1].values[15].name, "StickRight");
    EXPECT_EQ(d->enums[1].values[16].value, 16);
    EXPECT_STREQ(d->enums[2].values[1].name, "Right");
    // Device pads answer the same descriptor.
    TestPad pad;
    EXPECT_EQ(pad.GetClassID(), Pad::kClassID);
    EXPECT_EQ(pad.GetClassDescriptor(), d);
}

TEST(Pad, UpdateRunsOnlyTheEffectsStep) {
    TestPad pad;
    pad.SetButton(Pad::Button1, true);
    pad.Update();
    EXPECT_TRUE(pad.IsButtonDown(Pad::Button1, 0));
    EXPECT_EQ(pad.GetMotorValue(0), 0.0f);
    EXPECT_EQ(pad.GetMotorValue(1), 0.0f);
    InputBinding binding;
    EXPECT_FALSE(static_cast<Pad&>(pad).Pad::CaptureBinding(&binding));
    EXPECT_FALSE(pad.IsAnyInputJustPressed(0));
    EXPECT_FALSE(pad.IsStickOnCursorKeys(0));
    EXPECT_EQ(pad.GetMouseWheel(), 0);
}

} // namespace
