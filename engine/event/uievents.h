#pragma once
// Events between the mission flow, the menus and the UI movies, and the
// announcement of a pause. Their duplicates are plain events with the sender.

#include "engine/event/event.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"

#include <cstdint>

class PrePauseEvent : public Event {
    KV_REFLECTED_CLASS(PrePauseEvent)

public:
    static PropertyDescriptor s_properties[2];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    bool Pause = true;
    bool ExtraFlag = true;
};

class UIEvent : public Event {
    KV_REFLECTED_CLASS(UIEvent)

public:
    Object* Clone(Object* destination) const override;
};

class UIShowMissionActivatorMenuEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIShowMissionActivatorMenuEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* MissionConstraintInfo = nullptr;
    // A flag of the mission; neither loaded nor copied.
    uint8_t ActivatorFlag = 1;
};

class UIMissionActivatorMenuClosedEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIMissionActivatorMenuClosedEvent)

public:
    static PropertyDescriptor s_properties[2];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* MissionConstraintInfo = nullptr;
    bool Accepted = false;
};

class UIMissionFailedEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIMissionFailedEvent)

public:
    static PropertyDescriptor s_properties[3];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ObjectID MissionID = 0;
    ManagedObject* MissionConstraintInfo = nullptr;
    bool MissionFailedFlag = false;
};

class UIMissionFailedBoxClosedEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIMissionFailedBoxClosedEvent)

public:
    enum MissionFailedAction : uint32_t {
        MissionFailedAction_None = 0,
        MissionFailedAction_Cancel = 1,
        MissionFailedAction_Retry = 2,
        MissionFailedAction_Restart = 3,
    };
    static PropertyDescriptor s_properties[3];
    static const EnumDescriptor s_enums[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* MissionConstraintInfo = nullptr;
    uint32_t Action = MissionFailedAction_None;
    bool DisableConstraints = false;
};

class UISetMissionFailedMessage : public UIEvent {
    KV_REFLECTED_CLASS(UISetMissionFailedMessage)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    int32_t MessageTextID = -1;
};

class GoToTitleScreenEvent : public UIEvent {
    KV_REFLECTED_CLASS(GoToTitleScreenEvent)

public:
    Object* Clone(Object* destination) const override;
};

class NewsEvent : public UIEvent {
    KV_REFLECTED_CLASS(NewsEvent)

public:
    static PropertyDescriptor s_properties[3];

    ~NewsEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    LString Header;
    LString Body;
    LString URL;
};

class UIMissionTransitionEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIMissionTransitionEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    bool Activate = false;
};

class UIAudioEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIAudioEvent)

public:
    enum UIAudioAction : uint32_t {
        AudioAction_Play = 0,
        AudioAction_Stop = 1,
        AudioAction_COUNT = 2,
    };
    static PropertyDescriptor s_properties[3];
    static const EnumDescriptor s_enums[1];

    ~UIAudioEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    uint32_t SoundAction = AudioAction_Play;
    Handle SourceItem;
    uint32_t InstanceNameCRC = 0;
};

class UIFXEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIFXEvent)

public:
    static PropertyDescriptor s_properties[2];

    ~UIFXEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    Handle SourceItem;
    uint32_t FXNameCRC = 0;
};

class UIVideoEvent : public UIEvent {
    KV_REFLECTED_CLASS(UIVideoEvent)

public:
    static PropertyDescriptor s_properties[3];

    ~UIVideoEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    String VideoName;
    Handle SourceItem;
    uint32_t VideoNameCRC = 0;
};

namespace EventClasses {
// Registers the classes above, base classes first.
void RegisterUIEventClasses();
} // namespace EventClasses
