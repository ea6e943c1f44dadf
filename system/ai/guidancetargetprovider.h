#pragma once
// Gives the human character's guidance queries a target: a source record whose
// entity is the target, a value query and a position query. The base answers
// 0 and the entity's position; derived providers override what they need.

#include <cstdint>

struct GuidanceTargetSource;
struct zefVector4;

class GuidanceTargetProvider {
public:
    GuidanceTargetProvider() = default;
    virtual ~GuidanceTargetProvider() = default;
    GuidanceTargetProvider(const GuidanceTargetProvider&) = delete;
    GuidanceTargetProvider& operator=(const GuidanceTargetProvider&) = delete;

    virtual void SetSource(GuidanceTargetSource* source) { m_source = source; }
    // Writes 0 to out and returns out.
    virtual int32_t* QueryValue(int32_t* out, float value, int32_t argument);
    virtual void Update(uintptr_t argument);
    // Writes the source entity's position (w = 0) and returns out; the zero
    // vector while no source entity is set.
    virtual zefVector4* GetPosition(zefVector4* out);

    GuidanceTargetSource* GetSource() const { return m_source; }

private:
    GuidanceTargetSource* m_source = nullptr;
};
