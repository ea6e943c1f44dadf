#pragma once
// A binary tree of orientations sampled over a time range. Refining with new end
// keys keeps each midpoint on a consistent side: a midpoint that jumps by more
// than a third of a turn is turned half a turn about its own z axis, and stays so.

#include "system/math/quaternion.h"

class alignas(16) RotationIntervalTree {
public:
    RotationIntervalTree() = default;
    ~RotationIntervalTree();
    RotationIntervalTree(const RotationIntervalTree&) = delete;
    RotationIntervalTree& operator=(const RotationIntervalTree&) = delete;

    // depth 1 is a single node. Returns false when a child could not be allocated
    // (the tree is then shallower there).
    bool Build(const zefQuaternion& q0, const zefQuaternion& q1, float t0, float t1, int depth);
    void Refine(const zefQuaternion& q0, const zefQuaternion& q1);
    // False outside [t0, t1].
    bool Evaluate(float t, zefQuaternion* out) const;

    bool IsFlipped() const { return m_flipped != 0; }
    const RotationIntervalTree* GetLeft() const { return m_left; }
    const RotationIntervalTree* GetRight() const { return m_right; }
    const zefQuaternion& GetMidpoint() const { return m_mid; }

private:
    void FreeChildren();

    float m_t0 = 0.0f, m_t1 = 0.0f;
    zefQuaternion m_q0 = zefQuaternion::Identity(), m_q1 = zefQuaternion::Identity();
    zefQuaternion m_mid = zefQuaternion::Identity();     // in use
    zefQuaternion m_lastMid = zefQuaternion::Identity(); // as last computed
    RotationIntervalTree* m_left = nullptr;
    RotationIntervalTree* m_right = nullptr;
    uint8_t m_flipped = 0;
};
