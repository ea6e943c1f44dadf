#include "graphic/fx/fxtables.h"

#include "anim/animtrackvalue.h"
#include "graphic/fx/operatorkernel.h"

#include <cmath>

namespace {

bool IsBufferMarker(float value) { return std::fabs(value - FXBufferTableInstance::kMarker) <= 0.0005f; }

zefVector4 VelocityQuatMultiply(const zefVector4& a, const zefVector4& b) {
    return zefVector4::Set(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

} // namespace

zefVector4 NeutralValue(uint32_t linkType) {
    return linkType == LINKTYPE_QUATERNION ? zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f)
                                           : zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
}

bool FXConstantTableInstance::Get(uint32_t id, uint32_t linkType, zefVector4* value) const {
    auto it = m_values.find(id);
    if (it == m_values.end()) {
        *value = NeutralValue(linkType);
        return false;
    }
    *value = it->second;
    return true;
}

bool FXAnimatedTable::Sample(uint32_t trackID, float time, zefVector4* value) const {
    auto it = m_entries.find(trackID);
    if (it == m_entries.end() || !it->second.track)
        return false;
    const Entry& e = it->second;
    float tau = e.timeScale * time + e.timeOffset;
    const float duration = e.track->GetDuration();
    // A curve of no length has nothing to wrap over (fmod by 0 would give NaN).
    if (e.loop && duration > 0.0f && tau > duration)
        tau = std::fmod(tau, duration);
    *value = e.track->Evaluate(tau);
    return true;
}

void FXBufferTableInstance::Add(uint32_t bufferID, float delay, float interval) {
    Entry& e = m_entries[bufferID];
    e = Entry();
    e.delay = delay;
    e.interval = interval;
}

void FXBufferTableInstance::Restart() {
    for (auto& [id, e] : m_entries) {
        (void)id;
        const float delay = e.delay, interval = e.interval;
        e = Entry();
        e.delay = delay;
        e.interval = interval;
    }
}

void FXBufferTableInstance::Update(float dt) {
    for (auto& [id, e] : m_entries) {
        (void)id;
        e.sample = false;
        if (IsBufferMarker(e.elapsed)) {
            e.elapsed = 0.0f;
            e.sample = true;
        }
        if (IsBufferMarker(e.sinceDelay)) {
            e.elapsed += dt;
            if (e.elapsed > e.delay) {
                e.sinceDelay = e.elapsed - e.delay;
                e.sample = true;
            }
        } else {
            e.sinceDelay += dt;
        }
        if (e.interval > OperatorKernel::kEpsilon && !IsBufferMarker(e.sinceDelay) && e.sinceDelay >= e.interval) {
            e.sample = true;
            e.sinceDelay = std::fmod(e.sinceDelay - e.interval, e.interval);
        }
    }
}

bool FXBufferTableInstance::Sample(uint32_t bufferID, const zefVector4& input, zefVector4* value) {
    auto it = m_entries.find(bufferID);
    if (it == m_entries.end())
        return false;
    Entry& e = it->second;
    if (e.sample) {
        e.held = input;
        e.sample = false;
    }
    *value = e.held;
    return true;
}

void FXVelocityTableInstance::Add(uint32_t velocityID) { m_entries[velocityID] = Entry(); }

void FXVelocityTableInstance::Restart() {
    for (auto& [id, e] : m_entries) {
        (void)id;
        e = Entry();
    }
}

void FXVelocityTableInstance::CopyCurrentToPrevious() {
    for (auto& [id, e] : m_entries) {
        (void)id;
        e.previous = e.current;
    }
}

zefVector4 FXVelocityTableInstance::Velocity(uint32_t velocityID, float dt, const zefVector4& input,
                                             uint32_t linkType) {
    auto it = m_entries.find(velocityID);
    if (it == m_entries.end())
        return NeutralValue(LINKTYPE_FLOAT);
    Entry& e = it->second;
    e.current = input;
    if (!e.seen) {
        e.previous = input;
        e.seen = true;
    }
    if (std::fabs(dt) <= OperatorKernel::kEpsilon)
        return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    const zefVector4& c = e.current;
    const zefVector4& p = e.previous;
    switch (linkType) {
    case LINKTYPE_INTEGER: {
        const uint32_t difference = OperatorKernel::ToWord(c) - OperatorKernel::ToWord(p);
        const double v = double(difference) / double(dt);
        const int64_t wide = (v > -9.2e18 && v < 9.2e18) ? int64_t(v) : 0;
        return OperatorKernel::FromWord(uint32_t(uint64_t(wide)));
    }
    case LINKTYPE_QUATERNION: {
        const float n = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
        if (n <= 0.0f)
            return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        const zefVector4 inverse = zefVector4::Set(-p.x / n, -p.y / n, -p.z / n, p.w / n);
        zefVector4 r = VelocityQuatMultiply(c, inverse);
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        if (length <= 0.0f)
            return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        r = zefVector4::Set(r.x / length, r.y / length, r.z / length, r.w / length);
        const float axisLength = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (axisLength <= 0.0f)
            return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        const float w = std::fabs(r.w) > 1.0f ? 1.0f : std::fabs(r.w);
        const float scale = 2.0f * std::acos(w) / dt / axisLength;
        return zefVector4::Set(r.x * scale, r.y * scale, r.z * scale, 0.0f);
    }
    case LINKTYPE_VECTOR:
        return zefVector4::Set((c.x - p.x) / dt, (c.y - p.y) / dt, (c.z - p.z) / dt, (c.w - p.w) / dt);
    default:
        return zefVector4::Set((c.x - p.x) / dt, 0.0f, 0.0f, 0.0f);
    }
}

void FXCumulativeTableInstance::Add(uint32_t cumulativeID, uint32_t mode, float period, uint32_t resetMode) {
    Entry& e = m_entries[cumulativeID];
    e = Entry();
    e.mode = mode;
    e.period = period;
    e.resetMode = resetMode;
}

void FXCumulativeTableInstance::Update(float dt) {
    for (auto& [id, e] : m_entries) {
        (void)id;
        e.timer += dt;
    }
    m_resetAll = false;
}

void FXCumulativeTableInstance::Restart() {
    for (auto& [id, e] : m_entries) {
        (void)id;
        e.value = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        e.timer = 0.0f;
        e.resetFlag = 0;
    }
    m_resetAll = true;
}

uint32_t FXCumulativeTableInstance::GetResetFlag(uint32_t cumulativeID) const {
    auto it = m_entries.find(cumulativeID);
    return it == m_entries.end() ? 0 : it->second.resetFlag;
}

bool FXCumulativeTableInstance::Accumulate(uint32_t cumulativeID, bool forceReset, const zefVector4& input,
                                           const zefVector4& maximum, const zefVector4& minimum, uint32_t linkType,
                                           zefVector4* value) {
    auto it = m_entries.find(cumulativeID);
    if (it == m_entries.end())
        return false;
    Entry& e = it->second;
    const bool reset = forceReset || m_resetAll;
    if (e.mode == 0) { // time based
        if (e.period < e.timer) {
            e.timer = 0.0f;
        } else if (!reset) {
            *value = e.value;
            return true;
        }
    }
    zefVector4 sum;
    bool below = false;
    bool above = false;
    if (linkType == LINKTYPE_INTEGER) {
        const uint32_t s = OperatorKernel::ToWord(e.value) + OperatorKernel::ToWord(input);
        sum = OperatorKernel::FromWord(s);
        below = s < OperatorKernel::ToWord(minimum);
        above = s > OperatorKernel::ToWord(maximum);
    } else if (linkType == LINKTYPE_VECTOR) {
        sum = zefVector4::Set(e.value.x + input.x, e.value.y + input.y, e.value.z + input.z, e.value.w + input.w);
        // w is accumulated but not bounded.
        below = sum.x < minimum.x || sum.y < minimum.y || sum.z < minimum.z;
        above = sum.x > maximum.x || sum.y > maximum.y || sum.z > maximum.z;
    } else {
        sum = zefVector4::Set(e.value.x + input.x, 0.0f, 0.0f, 0.0f);
        below = sum.x < minimum.x;
        above = sum.x > maximum.x;
    }
    const bool toMax = e.resetMode == 1;
    if ((toMax ? below : above) || reset) {
        e.value = toMax ? maximum : minimum;
        e.resetFlag = 1;
    } else {
        e.value = sum;
        e.resetFlag = 0;
    }
    *value = e.value;
    return true;
}
