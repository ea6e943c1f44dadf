#include "engine/object/rotationintervaltree.h"

#include "system/math/matrix44.h"

#include <cmath>
#include <new>

namespace {

constexpr float kFlipAngle = 2.0943952f; // 120 degrees

zefQuaternion HalfTurnAboutOwnZ(const zefQuaternion& q) {
    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, q);
    for (int r = 0; r < 2; ++r)
        m.row[r] = zefVector4::Set(-m.row[r].x, -m.row[r].y, -m.row[r].z, -m.row[r].w);
    return zefQuaternion::FromMatrix(m);
}

} // namespace

RotationIntervalTree::~RotationIntervalTree() { FreeChildren(); }

void RotationIntervalTree::FreeChildren() {
    delete m_left;
    delete m_right;
    m_left = m_right = nullptr;
}

bool RotationIntervalTree::Build(const zefQuaternion& q0, const zefQuaternion& q1, float t0, float t1, int depth) {
    FreeChildren();
    m_t0 = t0;
    m_t1 = t1;
    m_q0 = q0;
    m_q1 = q1;
    m_mid = m_lastMid = zefQuaternion::Slerp(q0, q1, 0.5f);
    m_flipped = 0;
    if (depth <= 1)
        return true;
    const float tm = t0 + (t1 - t0) * 0.5f;
    m_left = new (std::nothrow) RotationIntervalTree();
    m_right = new (std::nothrow) RotationIntervalTree();
    if (!m_left || !m_right) {
        FreeChildren();
        return false;
    }
    const bool left = m_left->Build(q0, m_mid, t0, tm, depth - 1);
    const bool right = m_right->Build(m_mid, q1, tm, t1, depth - 1);
    return left && right;
}

void RotationIntervalTree::Refine(const zefQuaternion& q0, const zefQuaternion& q1) {
    m_q0 = q0;
    m_q1 = q1;
    const zefQuaternion m = zefQuaternion::Slerp(q0, q1, 0.5f);
    zefVector4 axis;
    float angle = 0.0f;
    zefQuaternion::Multiply(m, zefQuaternion::Inverse(m_lastMid)).GetNormalized().ToAxisAngle(&axis, &angle);
    if (std::fabs(angle) > kFlipAngle || m_flipped) {
        m_mid = HalfTurnAboutOwnZ(m);
        m_flipped = 1;
    } else {
        m_mid = m;
        m_flipped = 0;
    }
    if (m_left)
        m_left->Refine(q0, m_mid);
    if (m_right)
        m_right->Refine(m_mid, q1);
    m_lastMid = m;
}

bool RotationIntervalTree::Evaluate(float t, zefQuaternion* out) const {
    if (t < m_t0 || t > m_t1)
        return false;
    const RotationIntervalTree* node = this;
    for (;;) {
        // An empty range has only its start.
        if (!(node->m_t1 > node->m_t0)) {
            *out = node->m_q0;
            return true;
        }
        const float tm = node->m_t0 + (node->m_t1 - node->m_t0) * 0.5f;
        const RotationIntervalTree* child = t < tm ? node->m_left : node->m_right;
        if (!child) {
            if (t < tm)
                *out = zefQuaternion::Slerp(node->m_q0, node->m_mid, (t - node->m_t0) / (tm - node->m_t0));
            else
                *out = zefQuaternion::Slerp(node->m_mid, node->m_q1, (t - tm) / (node->m_t1 - tm));
            return true;
        }
        node = child;
    }
}
