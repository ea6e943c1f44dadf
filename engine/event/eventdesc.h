#pragma once
// The designer's description of an event to send, the abstract event data, and
// the link data shared by descriptions and seeds.

#include "engine/object/handle.h"
#include "engine/object/object.h"

#include <cstdint>

class BinaryStream;
class Event;

struct EventDescLinkData {
    KV_VALUE_CLASS(EventDescLinkData)

public:
    uint32_t LinkID = 0xFFFFFFFFu;
    float Weight = 1.0f;
    bool Flag = false;

    // LinkID, Weight, the flag: 4, 4 and 1 bytes.
    static void LoadBody(void* object, BinaryStream* stream);
};

class EventDesc {
    KV_VALUE_CLASS(EventDesc)

public:
    enum CommunicationMode : uint32_t {
        CommunicationMode_SendToSelf = 0,
        CommunicationMode_SendToTarget = 1,
        CommunicationMode_Broadcast = 2,
        CommunicationMode_ToleranceChannel = 3,
        CommunicationMode_BroadcastToUniverse = 4,
        CommunicationMode_CodeSpecific = 5,
    };
    enum ContactType : uint32_t { INVALID_ContactID = 2147483647 };

    static constexpr uint8_t kSendImmediately = 0x01;
    static constexpr uint8_t kSeedFlag = 0x02;
    static constexpr uint8_t kModeShift = 2;
    static constexpr uint8_t kModeMask = 0x1C;

    EventDesc() = default;
    // Copies own their own clones of the template and link data.
    EventDesc(const EventDesc& other) { other.CloneInto(this); }
    EventDesc& operator=(const EventDesc& other) {
        other.CloneInto(this);
        return *this;
    }
    ~EventDesc();

    // False, with the stream failed, on bad or short data; the description
    // then holds what was read before, all of it owned.
    bool LoadBinary(BinaryStream* stream);
    static void LoadBody(void* object, BinaryStream* stream);
    // Into the destination (replacing its template and link data).
    void CloneInto(EventDesc* destination) const;

    bool GetSendImmediately() const { return (m_flags & kSendImmediately) != 0; }
    bool GetSeedFlag() const { return (m_flags & kSeedFlag) != 0; }
    CommunicationMode GetCommunicationMode() const { return CommunicationMode((m_flags & kModeMask) >> kModeShift); }
    void SetSendImmediately(bool on) { m_flags = on ? (m_flags | kSendImmediately) : (m_flags & ~kSendImmediately); }
    void SetSeedFlag(bool on) { m_flags = on ? (m_flags | kSeedFlag) : (m_flags & ~kSeedFlag); }
    // Modes beyond 3 bits are refused: false, nothing changes.
    bool SetCommunicationMode(uint32_t mode);

    // The Entity whose object id is Target, else the null handle.
    Handle GetTargetEntity() const;

    Event* EventTemplate = nullptr;
    EventDescLinkData* LinkData = nullptr;
    ObjectID Target = 0;
    float Delay = 0.0f;

private:
    uint8_t m_flags = kSendImmediately | kSeedFlag | (CommunicationMode_BroadcastToUniverse << kModeShift);
};

class EventData : public Object {
    KV_REFLECTED_CLASS(EventData)

public:
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override {}
    virtual void Apply() = 0;

    void MarkUsed() { m_isUsed = true; }
    bool IsUsed() const { return m_isUsed; }

protected:
    bool m_isUsed = false;
};
