#pragma once
// What a navigating character can do: its movement limits, its movement flags
// and its registration with the world's navigation manager while it moves in
// a tracked way.

#include <cstdint>

class CandidateTestContext;
class Entity;
struct zefVector4;

class NavigationCapabilities {
public:
    // Capability bits.
    static constexpr uint8_t kClimbHeightTest = 0x01;
    static constexpr uint8_t kCapabilityBit1 = 0x02;
    // Movement flags that register a character in a world with its navigation manager.
    static constexpr uint16_t kTrackedFlags = 0x13;
    // Limits that callers without a record use directly.
    static constexpr float kDefaultFirstLimit = 4.3f;
    static constexpr float kDefaultSecondLimit = 6.1f;

    NavigationCapabilities() = default;

    bool HasMovementFlags(uint16_t mask) const { return (m_movementFlags & mask) != 0; }
    // Registers or unregisters the entity with its world's navigation manager
    // when the tracked bits of the given flags (before the mask) start or stop;
    // then stores the flags masked by the allowed flags.
    void SetMovementFlags(uint16_t flags);
    // Asks the entity's candidate provider for variant 0, then 1, and tests each
    // candidate in the context; true when one passes.
    bool TryCandidates(const zefVector4& position, CandidateTestContext* context) const;
    // With the climb-height test enabled: a height in [1.4, 2.5) with a short
    // offset (length below 0.2), or a height above 3.3.
    bool IsClimbHeight(float heightDifference, const zefVector4& offset) const;

    Entity* GetEntity() const { return m_entity; }
    void SetEntity(Entity* entity) { m_entity = entity; }
    uint16_t GetMovementFlags() const { return m_movementFlags; }
    uint16_t GetAllowedFlags() const { return m_allowedFlags; }
    void SetAllowedFlags(uint16_t flags) { m_allowedFlags = flags; }
    uint8_t GetCapabilityBits() const { return m_capabilityBits; }
    void SetCapabilityBits(uint8_t bits) { m_capabilityBits = bits; }
    float GetFirstLimit() const { return m_firstLimit; }
    float GetSecondLimit() const { return m_secondLimit; }
    float GetCandidateScale() const { return m_candidateScale; }
    void SetLimits(float first, float second) {
        m_firstLimit = first;
        m_secondLimit = second;
    }
    void SetCandidateScale(float scale) { m_candidateScale = scale; }

private:
    Entity* m_entity = nullptr;
    float m_firstLimit = kDefaultFirstLimit;
    float m_secondLimit = kDefaultSecondLimit;
    float m_candidateScale = 1.0f;
    uint8_t m_capabilityBits = kClimbHeightTest;
    uint16_t m_movementFlags = 0;
    uint16_t m_allowedFlags = 0;
};
