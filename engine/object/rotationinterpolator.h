#pragma once
// Interpolators between orientation keys, used by trajectories: each holds the
// key it moves towards and is re-keyed as the trajectory passes its keys.

#include "engine/object/squadsegment.h"
#include "system/math/quaternion.h"

// Maps an interpolator's parameter; the linear form leaves it unchanged.
class RotationParameterMap {
public:
    virtual ~RotationParameterMap() = default;
    virtual void Reset() {}
    virtual float Span(float a, float b) const = 0;
    virtual float GetUnit() const = 0;
    virtual float Map(float x) const = 0;
    virtual float InverseMap(float x) const = 0;
};

class LinearRotationParameterMap final : public RotationParameterMap {
public:
    float Span(float a, float b) const override { return b - a; }
    float GetUnit() const override { return 1.0f; }
    float Map(float x) const override { return x; }
    float InverseMap(float x) const override { return x; }
};

class alignas(16) RotationInterpolator {
public:
    explicit RotationInterpolator(const zefQuaternion& target) : m_target(target) {}
    virtual ~RotationInterpolator() = default;
    RotationInterpolator(const RotationInterpolator&) = delete;
    RotationInterpolator& operator=(const RotationInterpolator&) = delete;

    // Writes the orientation at x when out is given; the result is form-specific
    // (the slerp form answers its start key without an output), else null.
    virtual const zefQuaternion* Evaluate(float x, zefQuaternion* out) = 0;
    // previous and next may be null.
    virtual void SetKeys(const zefQuaternion& current, const zefQuaternion* previous, const zefQuaternion* next) = 0;

    const zefQuaternion& GetTarget() const { return m_target; }
    RotationParameterMap* GetParameterMap() const { return m_map; }

protected:
    zefQuaternion m_target;
    RotationParameterMap* m_map = nullptr;
};

class SquadRotationInterpolator final : public RotationInterpolator {
public:
    explicit SquadRotationInterpolator(const zefQuaternion& target);
    const zefQuaternion* Evaluate(float x, zefQuaternion* out) override;
    void SetKeys(const zefQuaternion& current, const zefQuaternion* previous, const zefQuaternion* next) override;

private:
    SquadSegment m_segment{};
    LinearRotationParameterMap m_linear;
};

class SlerpRotationInterpolator final : public RotationInterpolator {
public:
    explicit SlerpRotationInterpolator(const zefQuaternion& target);
    const zefQuaternion* Evaluate(float x, zefQuaternion* out) override;
    void SetKeys(const zefQuaternion& current, const zefQuaternion* previous, const zefQuaternion* next) override;

private:
    zefQuaternion m_start = zefQuaternion::Identity();
    zefQuaternion m_end = zefQuaternion::Identity();
    LinearRotationParameterMap m_linear;
};
