#pragma once
// The per-instance tables of an effect that its operator nodes are evaluated
// against, one entry per node keyed by the node's id member: constants and
// defaults, curves, sample-and-hold buffers, velocities and cumulative sums.
// Values travel as four floats (graphic/fx/operatorkernel.h). An instance is
// used by one thread at a time.

#include "engine/logic/linkable.h"
#include "system/math/vector4.h"

#include <cstdint>
#include <unordered_map>

class AnimTrackValue;

// The neutral value of a type: 0, the zero vector, the identity quaternion.
zefVector4 NeutralValue(uint32_t linkType);

class FXConstantTableInstance {
public:
    void Set(uint32_t id, const zefVector4& value) { m_values[id] = value; }
    // False (and the neutral value) when the id is absent.
    bool Get(uint32_t id, uint32_t linkType, zefVector4* value) const;
    void Clear() { m_values.clear(); }

private:
    std::unordered_map<uint32_t, zefVector4> m_values;
};

using FXDefaultTableInstance = FXConstantTableInstance;

class FXAnimatedTable {
public:
    struct Entry {
        const AnimTrackValue* track = nullptr;
        float timeScale = 1.0f;
        float timeOffset = 0.0f;
        bool loop = false;
    };
    void Set(uint32_t trackID, const Entry& entry) { m_entries[trackID] = entry; }
    // The curve at TimeScale x t + TimeOffset; with Loop a time beyond the
    // curve's duration wraps (fmod), but only for a positive duration. False for
    // an unknown id or an entry without a curve.
    bool Sample(uint32_t trackID, float time, zefVector4* value) const;
    void Clear() { m_entries.clear(); }

private:
    std::unordered_map<uint32_t, Entry> m_entries;
};

class FXBufferTableInstance {
public:
    // The "not yet" marker of the two clocks (a value within 0.0005 of it counts).
    static constexpr float kMarker = -3.4028234663852886e38f;

    void Add(uint32_t bufferID, float delay, float interval);
    // Once per frame before evaluation: recomputes every entry's sample flag.
    void Update(float dt);
    // The held value, replaced by the input first when the entry samples this
    // frame. False for an unknown id.
    bool Sample(uint32_t bufferID, const zefVector4& input, zefVector4* value);
    // Every entry back to its first frame.
    void Restart();
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        float delay = 0.0f;
        float interval = 0.0f;
        float elapsed = kMarker;
        float sinceDelay = kMarker;
        bool sample = false;
        zefVector4 held = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    };
    std::unordered_map<uint32_t, Entry> m_entries;
};

class FXVelocityTableInstance {
public:
    void Add(uint32_t velocityID);
    // Once per frame: the current values become the previous ones.
    void CopyCurrentToPrevious();
    // Stores the input as current; the change since the previous frame over dt.
    // 0 when |dt| <= 0.0005 or the id is unknown.
    zefVector4 Velocity(uint32_t velocityID, float dt, const zefVector4& input, uint32_t linkType);
    void Restart();
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        zefVector4 current = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        zefVector4 previous = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        // Until the first value, previous follows current: no jump from nothing.
        bool seen = false;
    };
    std::unordered_map<uint32_t, Entry> m_entries;
};

class FXCumulativeTableInstance {
public:
    void Add(uint32_t cumulativeID, uint32_t mode, float period, uint32_t resetMode);
    // Adds dt to every timer and ends the one-frame reset-all.
    void Update(float dt);
    // Clears values, timers and flags and raises reset-all for one frame.
    void Restart();
    // The new value (or the kept one) and the entry's reset flag. False for an
    // unknown id.
    bool Accumulate(uint32_t cumulativeID, bool forceReset, const zefVector4& input, const zefVector4& maximum,
                    const zefVector4& minimum, uint32_t linkType, zefVector4* value);
    uint32_t GetResetFlag(uint32_t cumulativeID) const;
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        uint32_t mode = 1;
        float period = 0.0f;
        uint32_t resetMode = 1;
        zefVector4 value = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        float timer = 0.0f;
        uint32_t resetFlag = 0;
    };
    std::unordered_map<uint32_t, Entry> m_entries;
    bool m_resetAll = true;
};
