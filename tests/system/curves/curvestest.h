#pragma once
// Object model with the trajectory classes registered, for one test.

#include "curvevectors.h"

#include "engine/object/classmanager.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/object/objectmodel.h"
#include "system/curves/curveclasses.h"
#include "system/curves/trajectoryimpl.h"
#include "system/curves/timepoint.h"
#include "system/curves/trajectory.h"
#include "system/curves/trajectorymodifier.h"
#include "system/curves/trajectorypoint.h"
#include "engine/object/classfactory.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

class CurvesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        Curves::RegisterBaseClasses();
        Curves::RegisterClasses();
        ClassManager::Validate();
        m_mask = Engine::ThreadContext::GetVisibilityMask();
    }
    void TearDown() override {
        Engine::ThreadContext::SetVisibilityMask(m_mask);
        Engine::ObjectModel::ShutDown();
    }

    static TrajectoryPoint* NewPoint(const zefVector4& position,
                                     const zefQuaternion& orientation = zefQuaternion::Identity()) {
        auto* point = static_cast<TrajectoryPoint*>(Engine::CreateInstance<TrajectoryPoint>(0, nullptr));
        point->SetOrientation(orientation);
        point->SetPosition(position);
        return point;
    }

    static void AddPoints(TrajectoryImpl* trajectory, std::initializer_list<zefVector4> positions) {
        for (const zefVector4& p : positions)
            trajectory->AddPoint(NewPoint(p));
    }

    uintptr_t m_mask = 0;
};

inline zefQuaternion AboutZ(float degrees) {
    const float half = degrees * 3.14159265358979f / 360.0f;
    return zefQuaternion::Set(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const zefQuaternion& actual, const zefQuaternion& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(std::fabs(zefQuaternion::Dot(actual, expected)), 1.0f, tolerance)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}
