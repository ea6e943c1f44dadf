#include "engine/logic/typedvalues.h"

#include "engine/object/classmanager.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr uint32_t kConstantIDProperty = Crc32::HashStringConst("ConstantID");
constexpr uint32_t kValueProperty = Crc32::HashStringConst("Value");
constexpr uint32_t kTrackIDProperty = Crc32::HashStringConst("TrackID");
constexpr uint32_t kDefaultIDProperty = Crc32::HashStringConst("DefaultID");
constexpr uint32_t kViewFlags = PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter |
                                PropertyDescriptor::kHasSetter;

void GetAnimTrackView(const Object* object, void* value) {
    *static_cast<AnimTrackValue**>(value) = static_cast<const AnimatedValue*>(object)->AnimTrack;
}
void SetAnimTrackView(Object* object, const void* value) {
    static_cast<AnimatedValue*>(object)->SetAnimTrack(*static_cast<AnimTrackValue* const*>(value));
}

} // namespace

PropertyDescriptor ConstantValue::s_properties[2] = {
    KV_FIELD_PROPERTY(ConstantValue, ConstantID, kTypeU32)
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("Private"), 0,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(ConstantValue, Private)), nullptr, nullptr, 0},
};
PropertyDescriptor AnimatedValue::s_properties[5] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("AnimTrack"),
     AnimTrackValue::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(AnimatedValue, AnimTrack)), nullptr, nullptr, 0},
    KV_FIELD_PROPERTY(AnimatedValue, TimeOffset, kTypeFloat)
    KV_FIELD_PROPERTY(AnimatedValue, TimeScale, kTypeFloat)
    KV_FIELD_PROPERTY(AnimatedValue, TrackID, kTypeU32)
    KV_FIELD_PROPERTY(AnimatedValue, Loop, kTypeBool)
};
PropertyDescriptor DefaultValue::s_properties[1] = {KV_FIELD_PROPERTY(DefaultValue, DefaultID, kTypeU32)};

PropertyDescriptor ConstantFloatValue::s_properties[2] = {
    KV_PIN_PROPERTY(ConstantFloatValue, Result) KV_FIELD_PROPERTY(ConstantFloatValue, Value, kTypeFloat)};
PropertyDescriptor ConstantIntegerValue::s_properties[2] = {
    KV_PIN_PROPERTY(ConstantIntegerValue, Result) KV_FIELD_PROPERTY(ConstantIntegerValue, Value, kTypeU32)};
PropertyDescriptor ConstantVectorValue::s_properties[2] = {
    KV_FIELD_PROPERTY(ConstantVectorValue, Value, kTypeVector4) KV_PIN_PROPERTY(ConstantVectorValue, Result)};
PropertyDescriptor ConstantQuaternionValue::s_properties[2] = {
    KV_FIELD_PROPERTY(ConstantQuaternionValue, Value, kTypeQuaternion)
        KV_PIN_PROPERTY(ConstantQuaternionValue, Result)};

#define KV_ANIMATED_PROPERTIES(Name, View)                                                             \
    PropertyDescriptor Name::s_properties[2] = {                                                       \
        KV_PIN_PROPERTY(Name, Result){kViewFlags, Crc32::HashStringConst(#View), View::kClassID,       \
                                      PropertyDescriptor::MakeTypeWord(kTypeObjectPtr), 0,             \
                                      &GetAnimTrackView, &SetAnimTrackView, 0},                        \
    };
KV_ANIMATED_PROPERTIES(AnimatedFloatValue, AnimTrackFloat)
KV_ANIMATED_PROPERTIES(AnimatedIntegerValue, AnimTrackInt)
KV_ANIMATED_PROPERTIES(AnimatedVectorValue, AnimTrackVec)
KV_ANIMATED_PROPERTIES(AnimatedQuaternionValue, AnimTrackQuat)
#undef KV_ANIMATED_PROPERTIES

PropertyDescriptor DefaultFloatValue::s_properties[3] = {KV_PIN_PROPERTY(DefaultFloatValue, Input)
    KV_PIN_PROPERTY(DefaultFloatValue, Result) KV_FIELD_PROPERTY(DefaultFloatValue, Value, kTypeFloat)};
PropertyDescriptor DefaultIntegerValue::s_properties[3] = {KV_PIN_PROPERTY(DefaultIntegerValue, Input)
    KV_PIN_PROPERTY(DefaultIntegerValue, Result) KV_FIELD_PROPERTY(DefaultIntegerValue, Value, kTypeU32)};
PropertyDescriptor DefaultVectorValue::s_properties[3] = {KV_FIELD_PROPERTY(DefaultVectorValue, Value, kTypeVector4)
    KV_PIN_PROPERTY(DefaultVectorValue, Input) KV_PIN_PROPERTY(DefaultVectorValue, Result)};
PropertyDescriptor DefaultQuaternionValue::s_properties[3] = {
    KV_FIELD_PROPERTY(DefaultQuaternionValue, Value, kTypeQuaternion)
    KV_PIN_PROPERTY(DefaultQuaternionValue, Input) KV_PIN_PROPERTY(DefaultQuaternionValue, Result)};

constinit ClassDescriptor ConstantValue::s_classDescriptor = Engine::DescribeClass<ConstantValue>(
    "ConstantValue", Operator::kClassID, ClassDescriptor::kAbstract, ConstantValue::s_properties, 2);
constinit ClassDescriptor AnimatedValue::s_classDescriptor = Engine::DescribeClass<AnimatedValue>(
    "AnimatedValue", Operator::kClassID, ClassDescriptor::kAbstract, AnimatedValue::s_properties, 5);
constinit ClassDescriptor DefaultValue::s_classDescriptor = Engine::DescribeClass<DefaultValue>(
    "DefaultValue", Operator::kClassID, ClassDescriptor::kAbstract, DefaultValue::s_properties, 1);

#define KV_VALUE_NODE_DEFINE(Name, Base, count)                                                       \
    constinit ClassDescriptor Name::s_classDescriptor =                                               \
        Engine::DescribeClass<Name>(#Name, Base::kClassID, 0, Name::s_properties, count);             \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
KV_VALUE_NODE_DEFINE(ConstantFloatValue, ConstantValue, 2)
KV_VALUE_NODE_DEFINE(ConstantIntegerValue, ConstantValue, 2)
KV_VALUE_NODE_DEFINE(ConstantVectorValue, ConstantValue, 2)
KV_VALUE_NODE_DEFINE(ConstantQuaternionValue, ConstantValue, 2)
KV_VALUE_NODE_DEFINE(AnimatedFloatValue, AnimatedValue, 2)
KV_VALUE_NODE_DEFINE(AnimatedIntegerValue, AnimatedValue, 2)
KV_VALUE_NODE_DEFINE(AnimatedVectorValue, AnimatedValue, 2)
KV_VALUE_NODE_DEFINE(AnimatedQuaternionValue, AnimatedValue, 2)
KV_VALUE_NODE_DEFINE(DefaultFloatValue, DefaultValue, 3)
KV_VALUE_NODE_DEFINE(DefaultIntegerValue, DefaultValue, 3)
KV_VALUE_NODE_DEFINE(DefaultVectorValue, DefaultValue, 3)
KV_VALUE_NODE_DEFINE(DefaultQuaternionValue, DefaultValue, 3)
#undef KV_VALUE_NODE_DEFINE

void ConstantValue::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AnimatedValue::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DefaultValue::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterTypedValueClasses() {
    ConstantValue::RegisterClass();
    ConstantFloatValue::RegisterClass();
    ConstantIntegerValue::RegisterClass();
    ConstantVectorValue::RegisterClass();
    ConstantQuaternionValue::RegisterClass();
    ClassManager::AddClassAlias(ConstantFloatValue::kClassID, ConstantFloatValue::kAliasID);
    ClassManager::AddClassAlias(ConstantIntegerValue::kClassID, ConstantIntegerValue::kAliasID);
    ClassManager::AddClassAlias(ConstantVectorValue::kClassID, ConstantVectorValue::kAliasID);
    AnimatedValue::RegisterClass();
    AnimatedFloatValue::RegisterClass();
    AnimatedIntegerValue::RegisterClass();
    AnimatedVectorValue::RegisterClass();
    AnimatedQuaternionValue::RegisterClass();
    DefaultValue::RegisterClass();
    DefaultFloatValue::RegisterClass();
    DefaultIntegerValue::RegisterClass();
    DefaultVectorValue::RegisterClass();
    DefaultQuaternionValue::RegisterClass();
}

// ConstantValue

void ConstantValue::LoadBinary(BinaryReadStream* readStream) {
    Operator::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint32_t id = 0;
    uint8_t flags = 0;
    if (!stream->ReadValue(id) || !stream->ReadValue(flags))
        return;
    ConstantID = id;
    Private = flags & 1;
}

Object* ConstantValue::Clone(Object* destination) const {
    auto* copy = static_cast<ConstantValue*>(destination);
    if (!copy)
        return nullptr; // abstract: the concrete class constructs the target
    ManagedObject::Clone(copy);
    copy->ConstantID = ConstantID;
    copy->Private = Private & 1;
    return copy;
}

void ConstantValue::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const { ids->PushBack(kConstantIDProperty); }

#define KV_CONSTANT_IDS(Name)                                                        \
    void Name::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const {          \
        ConstantValue::CollectRuntimePropertyIDs(ids);                               \
        ids->PushBack(kValueProperty);                                               \
    }
KV_CONSTANT_IDS(ConstantFloatValue)
KV_CONSTANT_IDS(ConstantIntegerValue)
KV_CONSTANT_IDS(ConstantVectorValue)
KV_CONSTANT_IDS(ConstantQuaternionValue)
#undef KV_CONSTANT_IDS

// AnimatedValue

AnimatedValue::~AnimatedValue() { SetAnimTrack(nullptr); }

void AnimatedValue::SetAnimTrack(AnimTrackValue* track) {
    AnimTrackValue* old = AnimTrack;
    AnimTrack = track;
    if (old && old != track)
        DestroyOwnedObject(old);
}

void AnimatedValue::LoadBinary(BinaryReadStream* readStream) {
    Operator::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    // The curve is owned: it must come inline (or be absent).
    ManagedObject* track = nullptr;
    const bool read = stream->ReadOwnedObject(AnimTrackValue::GetStaticClassDescriptor(), &track);
    if (track || read)
        SetAnimTrack(static_cast<AnimTrackValue*>(track));
    if (!read)
        return;
    float offset = 0.0f, scale = 0.0f;
    uint8_t loop = 0;
    uint32_t trackID = 0;
    if (!stream->ReadValue(offset) || !stream->ReadValue(scale) || !stream->ReadValue(loop) ||
        !stream->ReadValue(trackID))
        return;
    TimeOffset = offset;
    TimeScale = scale;
    Loop = (loop & 1) != 0;
    TrackID = trackID;
}

Object* AnimatedValue::Clone(Object* destination) const {
    auto* copy = static_cast<AnimatedValue*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    if (copy != this) {
        // Never a shared curve: the copy gets its own.
        copy->SetAnimTrack(nullptr);
        copy->SetAnimTrack(AnimTrack ? static_cast<AnimTrackValue*>(AnimTrack->Clone(nullptr)) : nullptr);
    }
    copy->TimeOffset = TimeOffset;
    copy->TimeScale = TimeScale;
    copy->Loop = Loop;
    copy->TrackID = TrackID;
    return copy;
}

void AnimatedValue::Detach() {
    if (AnimTrack)
        AnimTrack->Detach();
    ManagedObject::Detach();
}

void AnimatedValue::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const { ids->PushBack(kTrackIDProperty); }

// DefaultValue

void DefaultValue::LoadBinary(BinaryReadStream* readStream) {
    Operator::LoadBinary(readStream);
    LogicNode::ReadField(static_cast<BinaryStream*>(readStream), &DefaultID);
}

Object* DefaultValue::Clone(Object* destination) const {
    auto* copy = static_cast<DefaultValue*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->DefaultID = DefaultID;
    return copy;
}

void DefaultValue::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const { ids->PushBack(kDefaultIDProperty); }
