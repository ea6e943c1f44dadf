#include "engine/event/uievents.h"

#include "engine/event/eventclassparts.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::CopyPointer;
using EventClasses::Property;

PropertyDescriptor PrePauseEvent::s_properties[2] = {
    Property("Pause", kTypeBool, 0, offsetof(PrePauseEvent, Pause)),
    Property("ExtraFlag", kTypeBool, 0, offsetof(PrePauseEvent, ExtraFlag)),
};
constinit ClassDescriptor PrePauseEvent::s_classDescriptor = Engine::DescribeClass<PrePauseEvent>(
    "PrePauseEvent", Event::kClassID, ClassDescriptor::kNoIdentity, s_properties, 2);
void PrePauseEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void PrePauseEvent::LoadBinary(BinaryReadStream* readStream) {
    Event::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!EventClasses::ReadBool(stream, &Pause))
        return;
    EventClasses::ReadBool(stream, &ExtraFlag);
}

Object* PrePauseEvent::Clone(Object* destination) const {
    PrePauseEvent* copy = CloneTarget<PrePauseEvent>(destination);
    if (!copy)
        return nullptr;
    Event::Clone(copy);
    copy->Pause = Pause;
    copy->ExtraFlag = ExtraFlag;
    return copy;
}

constinit ClassDescriptor UIEvent::s_classDescriptor = Engine::DescribeClass<UIEvent>(
    "UIEvent", Event::kClassID, ClassDescriptor::kAbstract | ClassDescriptor::kNoIdentity);
void UIEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* UIEvent::Clone(Object* destination) const {
    // Abstract: a copy needs a destination of a concrete class.
    if (destination)
        Event::Clone(destination);
    return destination;
}

PropertyDescriptor UIShowMissionActivatorMenuEvent::s_properties[1] = {
    Property("MissionConstraintInfo", kTypeObjectPtr, Crc32::HashStringConst("MissionConstraintInfo"),
             offsetof(UIShowMissionActivatorMenuEvent, MissionConstraintInfo)),
};
constinit ClassDescriptor UIShowMissionActivatorMenuEvent::s_classDescriptor =
    Engine::DescribeClass<UIShowMissionActivatorMenuEvent>("UIShowMissionActivatorMenuEvent", UIEvent::kClassID,
                                                           ClassDescriptor::kNoIdentity, s_properties, 1);
void UIShowMissionActivatorMenuEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UIShowMissionActivatorMenuEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    stream->ReadObjectPtr(&MissionConstraintInfo);
}

Object* UIShowMissionActivatorMenuEvent::Clone(Object* destination) const {
    UIShowMissionActivatorMenuEvent* copy = CloneTarget<UIShowMissionActivatorMenuEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    CopyPointer(&copy->MissionConstraintInfo, MissionConstraintInfo);
    return copy;
}

PropertyDescriptor UIMissionActivatorMenuClosedEvent::s_properties[2] = {
    Property("MissionConstraintInfo", kTypeObjectPtr, Crc32::HashStringConst("MissionConstraintInfo"),
             offsetof(UIMissionActivatorMenuClosedEvent, MissionConstraintInfo)),
    Property("Accepted", kTypeBool, 0, offsetof(UIMissionActivatorMenuClosedEvent, Accepted)),
};
constinit ClassDescriptor UIMissionActivatorMenuClosedEvent::s_classDescriptor =
    Engine::DescribeClass<UIMissionActivatorMenuClosedEvent>("UIMissionActivatorMenuClosedEvent", UIEvent::kClassID,
                                                             ClassDescriptor::kNoIdentity, s_properties, 2);
void UIMissionActivatorMenuClosedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UIMissionActivatorMenuClosedEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadObjectPtr(&MissionConstraintInfo))
        return;
    EventClasses::ReadBool(stream, &Accepted);
}

Object* UIMissionActivatorMenuClosedEvent::Clone(Object* destination) const {
    UIMissionActivatorMenuClosedEvent* copy = CloneTarget<UIMissionActivatorMenuClosedEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    CopyPointer(&copy->MissionConstraintInfo, MissionConstraintInfo);
    copy->Accepted = Accepted;
    return copy;
}

PropertyDescriptor UIMissionFailedEvent::s_properties[3] = {
    Property("MissionID", kTypeObjectID, 0, offsetof(UIMissionFailedEvent, MissionID)),
    Property("MissionConstraintInfo", kTypeObjectPtr, Crc32::HashStringConst("MissionConstraintInfo"),
             offsetof(UIMissionFailedEvent, MissionConstraintInfo)),
    Property("MissionFailedFlag", kTypeBool, 0, offsetof(UIMissionFailedEvent, MissionFailedFlag)),
};
constinit ClassDescriptor UIMissionFailedEvent::s_classDescriptor = Engine::DescribeClass<UIMissionFailedEvent>(
    "UIMissionFailedEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3);
void UIMissionFailedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UIMissionFailedEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadValue(MissionID))
        return;
    if (!stream->ReadObjectPtr(&MissionConstraintInfo))
        return;
    EventClasses::ReadBool(stream, &MissionFailedFlag);
}

Object* UIMissionFailedEvent::Clone(Object* destination) const {
    UIMissionFailedEvent* copy = CloneTarget<UIMissionFailedEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    copy->MissionID = MissionID;
    CopyPointer(&copy->MissionConstraintInfo, MissionConstraintInfo);
    copy->MissionFailedFlag = MissionFailedFlag;
    return copy;
}

PropertyDescriptor UIMissionFailedBoxClosedEvent::s_properties[3] = {
    Property("MissionConstraintInfo", kTypeObjectPtr, Crc32::HashStringConst("MissionConstraintInfo"),
             offsetof(UIMissionFailedBoxClosedEvent, MissionConstraintInfo)),
    Property("Action", kTypeEnum, Crc32::HashStringConst("UIMissionFailedBoxClosedEvent::MissionFailedAction"),
             offsetof(UIMissionFailedBoxClosedEvent, Action)),
    Property("DisableConstraints", kTypeBool, 0, offsetof(UIMissionFailedBoxClosedEvent, DisableConstraints)),
};
constexpr EnumValue kUIMissionFailedBoxClosedEventMissionFailedActionValues[] = {
    {"MissionFailedAction_None", 0, Crc32::HashStringConst("MissionFailedAction_None")},
    {"MissionFailedAction_Cancel", 1, Crc32::HashStringConst("MissionFailedAction_Cancel")},
    {"MissionFailedAction_Retry", 2, Crc32::HashStringConst("MissionFailedAction_Retry")},
    {"MissionFailedAction_Restart", 3, Crc32::HashStringConst("MissionFailedAction_Restart")},
};
const EnumDescriptor UIMissionFailedBoxClosedEvent::s_enums[1] = {
    {kUIMissionFailedBoxClosedEventMissionFailedActionValues, 4,
     Crc32::HashStringConst("UIMissionFailedBoxClosedEvent::MissionFailedAction"),
     "UIMissionFailedBoxClosedEvent::MissionFailedAction"},
};
constinit ClassDescriptor UIMissionFailedBoxClosedEvent::s_classDescriptor =
    Engine::DescribeClass<UIMissionFailedBoxClosedEvent>("UIMissionFailedBoxClosedEvent", UIEvent::kClassID,
                                                         ClassDescriptor::kNoIdentity, s_properties, 3, s_enums, 1);
void UIMissionFailedBoxClosedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UIMissionFailedBoxClosedEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadObjectPtr(&MissionConstraintInfo))
        return;
    if (!stream->ReadValue(Action))
        return;
    EventClasses::ReadBool(stream, &DisableConstraints);
}

Object* UIMissionFailedBoxClosedEvent::Clone(Object* destination) const {
    UIMissionFailedBoxClosedEvent* copy = CloneTarget<UIMissionFailedBoxClosedEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    CopyPointer(&copy->MissionConstraintInfo, MissionConstraintInfo);
    copy->Action = Action;
    copy->DisableConstraints = DisableConstraints;
    return copy;
}

PropertyDescriptor UISetMissionFailedMessage::s_properties[1] = {
    Property("MessageTextID", kTypeS32, 0, offsetof(UISetMissionFailedMessage, MessageTextID)),
};
constinit ClassDescriptor UISetMissionFailedMessage::s_classDescriptor =
    Engine::DescribeClass<UISetMissionFailedMessage>("UISetMissionFailedMessage", UIEvent::kClassID,
                                                     ClassDescriptor::kNoIdentity, s_properties, 1);
void UISetMissionFailedMessage::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UISetMissionFailedMessage::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    stream->ReadValue(MessageTextID);
}

Object* UISetMissionFailedMessage::Clone(Object* destination) const {
    UISetMissionFailedMessage* copy = CloneTarget<UISetMissionFailedMessage>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    copy->MessageTextID = MessageTextID;
    return copy;
}

constinit ClassDescriptor GoToTitleScreenEvent::s_classDescriptor = Engine::DescribeClass<GoToTitleScreenEvent>(
    "GoToTitleScreenEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity);
void GoToTitleScreenEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* GoToTitleScreenEvent::Clone(Object* destination) const {
    GoToTitleScreenEvent* copy = CloneTarget<GoToTitleScreenEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    return copy;
}

PropertyDescriptor NewsEvent::s_properties[3] = {
    Property("Header", kTypeLString, 0, offsetof(NewsEvent, Header)),
    Property("Body", kTypeLString, 0, offsetof(NewsEvent, Body)),
    Property("URL", kTypeLString, 0, offsetof(NewsEvent, URL)),
};
constinit ClassDescriptor NewsEvent::s_classDescriptor =
    Engine::DescribeClass<NewsEvent>("NewsEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3);
void NewsEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

NewsEvent::~NewsEvent() {
    URL.Clear();
    Body.Clear();
    Header.Clear();
}

void NewsEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadLString(&Header))
        return;
    if (!stream->ReadLString(&Body))
        return;
    stream->ReadLString(&URL);
}

Object* NewsEvent::Clone(Object* destination) const {
    NewsEvent* copy = CloneTarget<NewsEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    EventClasses::CopyText(&copy->Header, Header);
    EventClasses::CopyText(&copy->Body, Body);
    EventClasses::CopyText(&copy->URL, URL);
    return copy;
}

PropertyDescriptor UIMissionTransitionEvent::s_properties[1] = {
    Property("Activate", kTypeBool, 0, offsetof(UIMissionTransitionEvent, Activate)),
};
constinit ClassDescriptor UIMissionTransitionEvent::s_classDescriptor = Engine::DescribeClass<UIMissionTransitionEvent>(
    "UIMissionTransitionEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 1);
void UIMissionTransitionEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void UIMissionTransitionEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    EventClasses::ReadBool(stream, &Activate);
}

Object* UIMissionTransitionEvent::Clone(Object* destination) const {
    UIMissionTransitionEvent* copy = CloneTarget<UIMissionTransitionEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    copy->Activate = Activate;
    return copy;
}

PropertyDescriptor UIAudioEvent::s_properties[3] = {
    Property("SoundAction", kTypeEnum, Crc32::HashStringConst("UIAudioEvent::UIAudioAction"),
             offsetof(UIAudioEvent, SoundAction)),
    Property("SourceItem", kTypeHandle, Crc32::HashStringConst("VeskItem"), offsetof(UIAudioEvent, SourceItem)),
    Property("InstanceNameCRC", kTypeU32, 0, offsetof(UIAudioEvent, InstanceNameCRC)),
};
constexpr EnumValue kUIAudioEventUIAudioActionValues[] = {
    {"AudioAction_Play", 0, Crc32::HashStringConst("AudioAction_Play")},
    {"AudioAction_Stop", 1, Crc32::HashStringConst("AudioAction_Stop")},
    {"AudioAction_COUNT", 2, Crc32::HashStringConst("AudioAction_COUNT")},
};
const EnumDescriptor UIAudioEvent::s_enums[1] = {
    {kUIAudioEventUIAudioActionValues, 3, Crc32::HashStringConst("UIAudioEvent::UIAudioAction"),
     "UIAudioEvent::UIAudioAction"},
};
constinit ClassDescriptor UIAudioEvent::s_classDescriptor = Engine::DescribeClass<UIAudioEvent>(
    "UIAudioEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3, s_enums, 1);
void UIAudioEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

UIAudioEvent::~UIAudioEvent() { SourceItem.Release(); }

void UIAudioEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadValue(SoundAction))
        return;
    if (!EventClasses::ReadHandle(stream, &SourceItem))
        return;
    stream->ReadValue(InstanceNameCRC);
}

Object* UIAudioEvent::Clone(Object* destination) const {
    UIAudioEvent* copy = CloneTarget<UIAudioEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    copy->SoundAction = SoundAction;
    Engine::Initializer::AssignHandle(&copy->SourceItem, SourceItem);
    copy->InstanceNameCRC = InstanceNameCRC;
    return copy;
}

PropertyDescriptor UIFXEvent::s_properties[2] = {
    Property("SourceItem", kTypeHandle, Crc32::HashStringConst("VeskItem"), offsetof(UIFXEvent, SourceItem)),
    Property("FXNameCRC", kTypeU32, 0, offsetof(UIFXEvent, FXNameCRC)),
};
constinit ClassDescriptor UIFXEvent::s_classDescriptor =
    Engine::DescribeClass<UIFXEvent>("UIFXEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 2);
void UIFXEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

UIFXEvent::~UIFXEvent() { SourceItem.Release(); }

void UIFXEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!EventClasses::ReadHandle(stream, &SourceItem))
        return;
    stream->ReadValue(FXNameCRC);
}

Object* UIFXEvent::Clone(Object* destination) const {
    UIFXEvent* copy = CloneTarget<UIFXEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    Engine::Initializer::AssignHandle(&copy->SourceItem, SourceItem);
    copy->FXNameCRC = FXNameCRC;
    return copy;
}

PropertyDescriptor UIVideoEvent::s_properties[3] = {
    Property("VideoName", kTypeString, 0, offsetof(UIVideoEvent, VideoName)),
    Property("SourceItem", kTypeHandle, Crc32::HashStringConst("VeskItem"), offsetof(UIVideoEvent, SourceItem)),
    Property("VideoNameCRC", kTypeU32, 0, offsetof(UIVideoEvent, VideoNameCRC)),
};
constinit ClassDescriptor UIVideoEvent::s_classDescriptor = Engine::DescribeClass<UIVideoEvent>(
    "UIVideoEvent", UIEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3);
void UIVideoEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

UIVideoEvent::~UIVideoEvent() {
    SourceItem.Release();
    VideoName.Clear();
}

void UIVideoEvent::LoadBinary(BinaryReadStream* readStream) {
    UIEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadString(VideoName))
        return;
    if (!EventClasses::ReadHandle(stream, &SourceItem))
        return;
    stream->ReadValue(VideoNameCRC);
}

Object* UIVideoEvent::Clone(Object* destination) const {
    UIVideoEvent* copy = CloneTarget<UIVideoEvent>(destination);
    if (!copy)
        return nullptr;
    UIEvent::Clone(copy);
    EventClasses::CopyText(&copy->VideoName, VideoName);
    Engine::Initializer::AssignHandle(&copy->SourceItem, SourceItem);
    copy->VideoNameCRC = VideoNameCRC;
    return copy;
}

namespace EventClasses {

void RegisterUIEventClasses() {
    PrePauseEvent::RegisterClass();
    UIEvent::RegisterClass();
    UIShowMissionActivatorMenuEvent::RegisterClass();
    UIMissionActivatorMenuClosedEvent::RegisterClass();
    UIMissionFailedEvent::RegisterClass();
    UIMissionFailedBoxClosedEvent::RegisterClass();
    UISetMissionFailedMessage::RegisterClass();
    GoToTitleScreenEvent::RegisterClass();
    NewsEvent::RegisterClass();
    UIMissionTransitionEvent::RegisterClass();
    UIAudioEvent::RegisterClass();
    UIFXEvent::RegisterClass();
    UIVideoEvent::RegisterClass();
}

} // namespace EventClasses
