#include "app/input/inputmanager.h"
#include "app/input/pad.h"
#include "app/input/virtualpad.h"
#include "platform/input/inputdevices.h"
#include "tests/app/input/padclock.h"
#include "tests/app/input/testpads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using InputTest::PadClockTest;
using InputTest::TestPad;

// One read of a device pad: shift, set, frame times.
void TimedPadFrame(TestPad& pad, bool down) {
    pad.ShiftButtons();
    pad.SetButton(Pad::Button1, down);
    pad.UpdateFrameTimes();
}

TEST_F(PadClockTest, HoldsAndTapsFrameByFrame) {
    TestPad pad;
    // Before the first read nothing was pressed within any time.
    for (int32_t b = 0; b < Pad::NbButtons; ++b)
        EXPECT_FALSE(pad.WasPressedWithin(b, 100.0f, 0));
    // 100 ms frames; press at 100, held until 800, released at 900; tapped at 1000-1200.
    struct Frame {
        bool down;
        bool heldHalf, justHeldHalf, within300, tapped300, tapped100;
    };
    const Frame frames[] = {
        {false, false, false, false, false, false}, // t=0 (counter 0: nothing answers)
        {true, false, false, true, false, false},   // t=100 press
        {true, false, false, true, false, false},   // t=200
        {true, false, false, true, false, false},   // t=300
        {true, false, false, false, false, false},  // t=400 (300 ms ago: not within)
        {true, false, false, false, false, false},  // t=500
        {true, true, true, false, false, false},    // t=600 held 500 ms: just now
        {true, true, false, false, false, false},   // t=700
        {false, false, false, false, false, false}, // t=800 released after a long hold
        {true, false, false, true, false, false},   // t=900 press
        {true, false, false, true, false, false},   // t=1000
        {false, false, false, true, true, false},   // t=1100 released after 200 ms
        {false, false, false, false, false, false}, // t=1200
    };
    bool first = true;
    for (const Frame& f : frames) {
        if (!first)
            Step(100);
        first = false;
        SCOPED_TRACE(::testing::Message() << "t=" << InputTest::g_padCounter);
        TimedPadFrame(pad, f.down);
        if (InputTest::g_padCounter == 0)
            continue;
        EXPECT_EQ(pad.IsHeldFor(Pad::Button1, 0.5f, 0), f.heldHalf);
        EXPECT_EQ(pad.HasJustBeenHeldFor(Pad::Button1, 0.5f, 0), f.justHeldHalf);
        EXPECT_EQ(pad.WasPressedWithin(Pad::Button1, 0.3f, 0), f.within300);
        EXPECT_EQ(pad.WasPressedWithinEngineTime(Pad::Button1, 0.3f, 0), f.within300);
        EXPECT_EQ(pad.WasTapped(Pad::Button1, 0.3f, 0), f.tapped300);
        EXPECT_EQ(pad.WasTapped(Pad::Button1, 0.1f, 0), f.tapped100);
    }
}

TEST_F(PadClockTest, SpansOfNoTimeAreEmpty) {
    TestPad pad;
    Step(100);
    TimedPadFrame(pad, true); // pressed at 100
    Step(50);
    TimedPadFrame(pad, true);
    // Negative, zero and tiny spans hold no count; not a number neither; a huge span all.
    struct SpanCase {
        float seconds;
        bool within, held;
    };
    const SpanCase cases[] = {{-1.0f, false, true},  {-1e30f, false, true}, {0.0f, false, true},
                              {1e-9f, false, true},  {NAN, false, true},    {0.05f, false, true},
                              {0.06f, true, false}, {1e30f, true, false}};
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(pad.WasPressedWithin(Pad::Button1, c.seconds, 0), c.within);
        EXPECT_EQ(pad.WasPressedWithinEngineTime(Pad::Button1, c.seconds, 0), c.within);
        EXPECT_EQ(pad.IsHeldFor(Pad::Button1, c.seconds, 0), c.held);
    }
}

TEST_F(PadClockTest, OwnerTokenGuardsEveryQuery) {
    TestPad pad;
    Step(100);
    TimedPadFrame(pad, true);
    Step(100);
    TimedPadFrame(pad, false);
    ASSERT_TRUE(pad.TakeOwnership(5));
    using Query = bool (*)(const Pad&, uint32_t);
    const Query queries[] = {
        [](const Pad& p, uint32_t r) { return p.WasPressedWithin(Pad::Button1, 1.0f, r); },
        [](const Pad& p, uint32_t r) { return p.WasPressedWithinEngineTime(Pad::Button1, 1.0f, r); },
        [](const Pad& p, uint32_t r) { return p.WasTapped(Pad::Button1, 1.0f, r); },
        [](const Pad& p, uint32_t r) { return p.IsButtonJustReleased(Pad::Button1, r); },
    };
    for (size_t i = 0; i < std::size(queries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(queries[i](pad, 5));
        EXPECT_FALSE(queries[i](pad, 6));
        EXPECT_FALSE(queries[i](pad, 0));
    }
    Step(100);
    TimedPadFrame(pad, true);
    Step(600);
    TimedPadFrame(pad, true);
    const Query holds[] = {
        [](const Pad& p, uint32_t r) { return p.IsHeldFor(Pad::Button1, 0.5f, r); },
        [](const Pad& p, uint32_t r) { return p.HasJustBeenHeldFor(Pad::Button1, 0.5f, r); },
        [](const Pad& p, uint32_t r) { return p.IsButtonDown(Pad::Button1, r); },
    };
    for (size_t i = 0; i < std::size(holds); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(holds[i](pad, 5));
        EXPECT_FALSE(holds[i](pad, 6));
    }
    EXPECT_FALSE(pad.IsHeldFor(Pad::NbButtons, 0.5f, 5));
    EXPECT_FALSE(pad.WasPressedWithin(-1, 0.5f, 5));
}

TEST(PadDeadZone, SticksTable) {
    struct StickCase {
        float x, y, z, w;
        float ex, ey;
    };
    const float d = 1.0f / std::sqrt(2.0f);
    const StickCase cases[] = {
        {0.2f, 0.2f, 0, 0, 0.0f, 0.0f},  {0.3f, 0.3f, 0, 0, 0.3f, 0.3f}, {1.0f, 1.0f, 0, 0, d, d},
        {0.35f, 0.0f, 0, 0, 0.35f, 0.0f}, {0.34f, 0.0f, 0, 0, 0.0f, 0.0f}, {1.0f, 0.0f, 0, 0, 1.0f, 0.0f},
        {0.2f, 0.0f, 0.3f, 0, 0.2f, 0.0f}, // every component counts
        {-150.0f, 100.0f, 0, 0, -150.0f / std::sqrt(32500.0f), 100.0f / std::sqrt(32500.0f)},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        TestPad pad;
        pad.SetStickRaw(Pad::Left, zefVector4::Set(c.x, c.y, c.z, c.w));
        pad.SetStickRaw(Pad::Right, zefVector4::Set(c.y, c.x, c.z, c.w));
        pad.ApplyStickDeadZone();
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).x, c.ex, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).y, c.ey, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Right, 0).x, c.ey, 1e-5f);
    }
}

TEST_F(PadClockTest, VibrationListTable) {
    TestPad pad;
    // Two effects on the left motor and one on both.
    pad.AddVibration(0, 0.3f, 1.0f);
    pad.AddVibration(0, 0.8f, 1.0f);
    pad.AddVibration(2, 0.5f, 0.5f);
    pad.UpdateEffects();
    EXPECT_FLOAT_EQ(pad.GetMotorValue(0), 0.8f);
    EXPECT_FLOAT_EQ(pad.GetMotorValue(1), 0.5f);
    EXPECT_TRUE(pad.IsVibrating());
    // The both-motor effect ends at 0.5 s but still acts in that frame.
    Step(500);
    pad.UpdateEffects();
    EXPECT_FLOAT_EQ(pad.GetMotorValue(1), 0.5f);
    EXPECT_EQ(pad.GetEffectCount(), 2u);
    Step(100);
    pad.UpdateEffects();
    EXPECT_FLOAT_EQ(pad.GetMotorValue(1), 0.0f);
    // A 0-second effect acts for exactly one frame.
    pad.AddVibration(1, 0.25f, 0.0f);
    pad.UpdateEffects();
    EXPECT_FLOAT_EQ(pad.GetMotorValue(1), 0.25f);
    pad.UpdateEffects();
    EXPECT_FLOAT_EQ(pad.GetMotorValue(1), 0.0f);
    Step(1000);
    pad.UpdateEffects(); // the last frame of the two 1-second effects
    EXPECT_FLOAT_EQ(pad.GetMotorValue(0), 0.8f);
    EXPECT_EQ(pad.GetEffectCount(), 0u);
    pad.UpdateEffects();
    EXPECT_FALSE(pad.IsVibrating());

    // Sixteen effects; the seventeenth replaces the one with the least time left, the
    // first of those on a tie. Intensities are clamped.
    const float seconds[16] = {5, 3, 9, 2, 7, 2, 8, 6, 4, 10, 11, 12, 13, 14, 15, 16};
    for (int32_t i = 0; i < 16; ++i)
        pad.AddVibration(0, 0.01f * float(i + 1), seconds[i]);
    ASSERT_EQ(pad.GetEffectCount(), 16u);
    pad.AddVibration(1, 1.5f, 1.0f);
    ASSERT_EQ(pad.GetEffectCount(), 16u);
    bool hasFirstTwo = false, hasSecondTwo = false;
    for (uint32_t i = 0; i < pad.GetEffectCount(); ++i) {
        hasFirstTwo = hasFirstTwo || std::fabs(pad.GetEffect(i).GetIntensity() - 0.04f) < 1e-6f;
        hasSecondTwo = hasSecondTwo || std::fabs(pad.GetEffect(i).GetIntensity() - 0.06f) < 1e-6f;
    }
    EXPECT_FALSE(hasFirstTwo);
    EXPECT_TRUE(hasSecondTwo);
    // The last effect took the evicted one's place; the new one is last.
    EXPECT_FLOAT_EQ(pad.GetEffect(3).GetIntensity(), 0.16f);
    EXPECT_FLOAT_EQ(pad.GetEffect(15).GetIntensity(), 1.0f);
    pad.AddVibration(1, -2.0f, 1.0f);
    bool hasZero = false;
    for (uint32_t i = 0; i < pad.GetEffectCount(); ++i)
        hasZero = hasZero || pad.GetEffect(i).GetIntensity() == 0.0f;
    EXPECT_TRUE(hasZero);
}

TEST_F(PadClockTest, VibrationSwitches) {
    TestPad pad;
    // The switch off: nothing is added and nothing runs.
    Pad::SetVibrationSwitch(false);
    pad.AddVibration(0, 1.0f, 1.0f);
    EXPECT_EQ(pad.GetEffectCount(), 0u);
    Pad::SetVibrationSwitch(true);
    pad.AddVibration(0, 1.0f, 1.0f);
    Pad::SetVibrationSwitch(false);
    pad.UpdateEffects();
    EXPECT_FALSE(pad.IsVibrating());
    EXPECT_EQ(pad.GetEffectCount(), 1u);
    Pad::SetVibrationSwitch(true);
    pad.UpdateEffects();
    EXPECT_TRUE(pad.IsVibrating());
    // The pad's own flag.
    pad.SetVibrationEnabledFlag(false);
    pad.AddVibration(1, 1.0f, 1.0f);
    EXPECT_EQ(pad.GetEffectCount(), 1u);
    pad.SetVibrationEnabledFlag(true);
    // The option only suppresses the output.
    EXPECT_FALSE(Pad::IsVibrationSuppressed());
    Pad::SetVibrationOffOption(true);
    EXPECT_TRUE(Pad::IsVibrationSuppressed());
    Pad::SetVibrationOffOption(false);
    pad.RaiseMotor(2, 0.1f);
    pad.TraceState();
}

TEST_F(PadClockTest, KeyboardProfileSelectedMeansNoVibration) {
    Platform::Input::ScriptedSetup setup;
    Platform::Input::ScriptedController c;
    c.instanceId = 1;
    c.vendorId = 0x1234;
    c.productId = 0x9;
    setup.controllers.push_back(c);
    Platform::Input::InstallScript(&setup);
    InputManager* manager = InputManager::Create();
    ASSERT_NE(manager, nullptr);
    VirtualPad* virtualPad = manager->GetVirtualPad();
    Pad* controller = virtualPad->GetEntry(4)->device;
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(Pad::IsVibrationSuppressed());
    virtualPad->AddVibration(0, 1.0f, 1.0f);
    controller->AddVibration(0, 1.0f, 1.0f);
    EXPECT_EQ(controller->GetEffectCount(), 0u);
    manager->SelectDevice(4);
    EXPECT_FALSE(Pad::IsVibrationSuppressed());
    virtualPad->AddVibration(0, 1.0f, 1.0f); // passed on to the selected device
    EXPECT_EQ(controller->GetEffectCount(), 1u);
    EXPECT_EQ(virtualPad->GetEffectCount(), 0u);
    InputManager::Destroy();
    Platform::Input::InstallScript(nullptr);
}

} // namespace

namespace {

TEST_F(PadClockTest, VibrationsFromAnotherThreadWhileTheReadRunsEffects) {
    Platform::Input::ScriptedSetup setup;
    Platform::Input::ScriptedController c;
    c.instanceId = 1;
    c.vendorId = 0x1234;
    c.productId = 0x9;
    setup.controllers.push_back(c);
    Platform::Input::InstallScript(&setup);
    InputManager* manager = InputManager::Create();
    manager->SelectDevice(4);
    Pad* controller = manager->GetVirtualPad()->GetEntry(4)->device;
    ASSERT_NE(controller, nullptr);
    for (int32_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::vector<std::thread> senders;
        for (int32_t t = 0; t < threads; ++t) {
            senders.emplace_back([manager, t] {
                for (int32_t i = 0; i < 500; ++i)
                    manager->GetVirtualPad()->AddVibration(t % 3, 0.5f, float(i % 7) * 0.1f);
            });
        }
        for (int32_t i = 0; i < 500; ++i)
            controller->UpdateEffects();
        for (std::thread& s : senders)
            s.join();
        EXPECT_LE(controller->GetEffectCount(), Pad::kMaxEffects);
    }
    InputManager::Destroy();
    Platform::Input::InstallScript(nullptr);
}

} // namespace
