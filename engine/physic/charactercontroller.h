#pragma once
// The physics component that moves a character. Movement requests wait in its
// pending record until its next step.

#include "engine/physic/physiccomponent.h"

class CharacterController : public PhysicComponent {
    KV_REFLECTED_CLASS(CharacterController)

public:
    static constexpr uint8_t kPositionPending = 0x1;

    struct PendingRecord {
        zefVector4 position = zefVector4::Zero();
        int32_t mode = 0;
        uint8_t flags = 0;
    };

    CharacterController() = default;

    const PendingRecord& GetPending() const { return m_pending; }
    PendingRecord* GetPendingRw() { return &m_pending; }

private:
    PendingRecord m_pending;
};
