#pragma once
// Object model started with the world, curve and spline classes registered, for
// one test at a time; and an entity that records every world matrix it is given.

#include "engine/world/entity.h"
#include "system/math/matrix44.h"

#include <gtest/gtest.h>

#include <vector>

class CurveTestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

class RecordingEntity : public Entity {
public:
    struct Call {
        RecordingEntity* entity;
        zefMatrix44 matrix;
        bool notify;
    };
    explicit RecordingEntity(std::vector<Call>* log) : m_log(log) {}
    void SetWorldMatrixDirect(const zefMatrix44& matrix, bool notifyComponents) override {
        m_log->push_back(Call{this, matrix, notifyComponents});
        Entity::SetWorldMatrixDirect(matrix, notifyComponents);
    }

private:
    std::vector<Call>* m_log;
};
