#pragma once
// Value curves over time: the curves that animated operator values sample. A
// curve is a list of keys (time, value) in ascending time; it holds its first
// value before the first key and its last after the last. Float and vector
// curves interpolate linearly, quaternion curves by normalised linear
// interpolation, integer curves hold each key's value until the next key.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "system/math/vector4.h"

#include <cstdint>

class AnimTrackValue : public ManagedObject {
    KV_REFLECTED_CLASS(AnimTrackValue)

public:
    // Keys of one curve: more is corrupt data.
    static constexpr uint32_t kMaxKeys = 16383;

    AnimTrackValue() {
        m_times.SetKeepOrder(true);
        m_values.SetKeepOrder(true);
    }
    AnimTrackValue(const AnimTrackValue&) = delete;
    AnimTrackValue& operator=(const AnimTrackValue&) = delete;
    ~AnimTrackValue() override;

    // int32 count, count float times, count values of the curve's width. A
    // short, unordered or oversized record fails the stream and leaves the keys.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    // The time of the last key; 0 without keys.
    float GetDuration() const;
    // The value at the time as four floats (an integer curve's word in x's bits).
    zefVector4 Evaluate(float time) const;
    bool AddKey(float time, const zefVector4& value);
    uint32_t GetKeyCount() const { return m_times.GetSize(); }

    // Bytes of one stored value.
    virtual uint32_t GetStoredValueSize() const { return 4; }

protected:
    virtual zefVector4 Interpolate(const zefVector4& a, const zefVector4& b, float t) const;

private:
    SmallArray<float> m_times;
    SmallArray<zefVector4> m_values;
};

class AnimTrackFloat : public AnimTrackValue {
    KV_REFLECTED_CLASS(AnimTrackFloat)
};

class AnimTrackInt : public AnimTrackValue {
    KV_REFLECTED_CLASS(AnimTrackInt)

protected:
    zefVector4 Interpolate(const zefVector4& a, const zefVector4& b, float t) const override;
};

class AnimTrackVec : public AnimTrackValue {
    KV_REFLECTED_CLASS(AnimTrackVec)

public:
    uint32_t GetStoredValueSize() const override { return 16; }
};

class AnimTrackQuat : public AnimTrackValue {
    KV_REFLECTED_CLASS(AnimTrackQuat)

public:
    uint32_t GetStoredValueSize() const override { return 16; }

protected:
    zefVector4 Interpolate(const zefVector4& a, const zefVector4& b, float t) const override;
};

void RegisterAnimTrackValueClasses();
