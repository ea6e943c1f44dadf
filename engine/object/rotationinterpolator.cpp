#include "engine/object/rotationinterpolator.h"

SquadRotationInterpolator::SquadRotationInterpolator(const zefQuaternion& target) : RotationInterpolator(target) {
    m_map = &m_linear;
}

const zefQuaternion* SquadRotationInterpolator::Evaluate(float x, zefQuaternion* out) {
    if (out)
        *out = m_segment.Evaluate(x);
    return nullptr;
}

void SquadRotationInterpolator::SetKeys(const zefQuaternion& current, const zefQuaternion* previous,
                                        const zefQuaternion* next) {
    m_segment.Build(previous ? *previous : current, current, m_target, next ? *next : m_target);
}

SlerpRotationInterpolator::SlerpRotationInterpolator(const zefQuaternion& target) : RotationInterpolator(target) {
    m_map = &m_linear;
}

const zefQuaternion* SlerpRotationInterpolator::Evaluate(float x, zefQuaternion* out) {
    if (!out)
        return &m_start;
    *out = zefQuaternion::Slerp(m_start, m_end, x);
    return nullptr;
}

void SlerpRotationInterpolator::SetKeys(const zefQuaternion& current, const zefQuaternion*, const zefQuaternion*) {
    m_start = current;
    m_end = m_target;
}
