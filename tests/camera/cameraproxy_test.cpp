#include "camera/cameraproxy.h"

#include "system/math/geometry.h"

#include "kestle/thread/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(CameraProxy, ClockFollowsTheGlobalClockAndDrivesTheAimStep) {
    System::Clock* before = System::GetGlobalClock();
    System::Clock global;
    System::SetGlobalClock(&global);
    {
        CameraProxy proxy;
        EXPECT_EQ(CameraProxy::GetInstance(), &proxy);
        ASSERT_NE(proxy.GetClock(), nullptr);
        EXPECT_EQ(global.GetChildren().GetSize(), 1u);
        global.Advance(250.0f);
        EXPECT_EQ(proxy.GetClock()->GetStepSeconds(), 0.25f);
        EXPECT_EQ(Math::GetAimStepSeconds(), 0.25f);
        const zefVector4 p = zefVector4::Set(1, 1, 0, 0);
        EXPECT_FLOAT_EQ(Math::AimAngle(p, p, 0.0f, 1.0f, 2.0f), 1.5f);
    }
    EXPECT_EQ(CameraProxy::GetInstance(), nullptr);
    EXPECT_EQ(global.GetChildren().GetSize(), 0u);
    EXPECT_EQ(Math::GetAimStepSeconds(), 0.0f);
    System::SetGlobalClock(before);
}

TEST(CameraProxy, WithoutAGlobalClock) {
    System::Clock* before = System::GetGlobalClock();
    System::SetGlobalClock(nullptr);
    {
        CameraProxy proxy;
        ASSERT_NE(proxy.GetClock(), nullptr);
        proxy.GetClock()->Advance(100.0f);
        EXPECT_FLOAT_EQ(Math::GetAimStepSeconds(), 0.1f);
    }
    System::SetGlobalClock(before);
}

} // namespace
