#include "engine/logic/debugoperators.h"

#include "engine/object/classmanager.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

void GetDisplaySwitchValue(const Object* object, void* value) {
    *static_cast<bool*>(value) = static_cast<const DebugOperator*>(object)->GetDisplaySwitch();
}
void SetDisplaySwitchValue(Object* object, const void* value) {
    static_cast<DebugOperator*>(object)->SetDisplaySwitch(*static_cast<const bool*>(value));
}

} // namespace

PropertyDescriptor DebugOperator::s_properties[7] = {
    KV_FIELD_PROPERTY(DebugOperator, DisplayName, kTypeString)
    KV_FIELD_PROPERTY(DebugOperator, Enable, kTypeBool)
    KV_FIELD_PROPERTY(DebugOperator, DisplayFlag, kTypeBool)
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasGetter | PropertyDescriptor::kHasSetter,
     Crc32::HashStringConst("DisplaySwitch"), 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(DebugOperator, DisplaySwitch)), &GetDisplaySwitchValue,
     &SetDisplaySwitchValue, 0},
    KV_FIELD_PROPERTY(DebugOperator, DisplayOption1, kTypeBool)
    KV_FIELD_PROPERTY(DebugOperator, DisplayOption2, kTypeBool)
    KV_FIELD_PROPERTY(DebugOperator, DisplayOption3, kTypeBool)
};

// Value is a run-time member: listed, never saved.
#define KV_DEBUG_RANGE_DEFINE(Name, type)                                                                \
    PropertyDescriptor Name::s_properties[4] = {                                                         \
        KV_PIN_PROPERTY(Name, Input) KV_FIELD_PROPERTY(Name, MaxValue, type)                             \
            KV_FIELD_PROPERTY(Name, MinValue, type){0, Crc32::HashStringConst("Value"), 0,               \
                                                    PropertyDescriptor::MakeTypeWord(type),              \
                                                    PropertyDescriptor::MakeLocation(offsetof(Name, Value)), \
                                                    nullptr, nullptr, 0}};                               \
    constinit ClassDescriptor Name::s_classDescriptor =                                                  \
        Engine::DescribeClass<Name>(#Name, DebugOperator::kClassID, 0, Name::s_properties, 4);           \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
KV_DEBUG_RANGE_DEFINE(FloatDebugOperator, kTypeFloat)
KV_DEBUG_RANGE_DEFINE(IntegerDebugOperator, kTypeU32)
KV_DEBUG_RANGE_DEFINE(VectorDebugOperator, kTypeVector4)
#undef KV_DEBUG_RANGE_DEFINE

PropertyDescriptor QuaternionDebugOperator::s_properties[2] = {
    {0, Crc32::HashStringConst("Value"), 0, PropertyDescriptor::MakeTypeWord(kTypeQuaternion),
     PropertyDescriptor::MakeLocation(offsetof(QuaternionDebugOperator, Value)), nullptr, nullptr, 0},
    KV_PIN_PROPERTY(QuaternionDebugOperator, Input)};
constinit ClassDescriptor QuaternionDebugOperator::s_classDescriptor = Engine::DescribeClass<QuaternionDebugOperator>(
    "QuaternionDebugOperator", DebugOperator::kClassID, 0, QuaternionDebugOperator::s_properties, 2);
void QuaternionDebugOperator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor DebugOperator::s_classDescriptor = Engine::DescribeClass<DebugOperator>(
    "DebugOperator", Operator::kClassID, ClassDescriptor::kAbstract, DebugOperator::s_properties, 7);
void DebugOperator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterDebugOperatorClasses() {
    DebugOperator::RegisterClass();
    FloatDebugOperator::RegisterClass();
    IntegerDebugOperator::RegisterClass();
    VectorDebugOperator::RegisterClass();
    QuaternionDebugOperator::RegisterClass();
}

void DebugOperator::SetDisplaySwitch(bool on) {
    DisplaySwitch = on;
    if (!on) {
        DisplayOption1 = false;
        DisplayOption2 = false;
        DisplayOption3 = false;
    }
}

void DebugOperator::LoadBinary(BinaryReadStream* stream) {
    Operator::LoadBinary(stream);
    uint8_t flags[6];
    if (!stream->ReadFixed(flags, 6))
        return;
    String name;
    if (!stream->ReadString(name)) {
        stream->MarkFailed();
        return;
    }
    Enable = (flags[0] & 1) != 0;
    DisplayFlag = (flags[1] & 1) != 0;
    DisplaySwitch = (flags[2] & 1) != 0;
    DisplayOption1 = (flags[3] & 1) != 0;
    DisplayOption2 = (flags[4] & 1) != 0;
    DisplayOption3 = (flags[5] & 1) != 0;
    DisplayName = static_cast<String&&>(name);
}

Object* DebugOperator::Clone(Object* destination) const {
    auto* copy = static_cast<DebugOperator*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->Enable = Enable;
    copy->DisplayFlag = DisplayFlag;
    copy->DisplaySwitch = DisplaySwitch;
    copy->DisplayOption1 = DisplayOption1;
    copy->DisplayOption2 = DisplayOption2;
    copy->DisplayOption3 = DisplayOption3;
    if (copy != this)
        copy->DisplayName.Assign(DisplayName.Data());
    return copy;
}

#define KV_DEBUG_RANGE_IO(Name)                                                   \
    void Name::LoadTail(BinaryStream* stream) {                                   \
        decltype(MaxValue) range[2];                                              \
        if (!stream->ReadFixed(range, uint32_t(sizeof(range))))                   \
            return;                                                               \
        MaxValue = range[0];                                                      \
        MinValue = range[1];                                                      \
    }                                                                             \
    void Name::CopyTail(Name* copy) const {                                       \
        copy->MaxValue = MaxValue;                                                \
        copy->MinValue = MinValue;                                                \
    }
KV_DEBUG_RANGE_IO(FloatDebugOperator)
KV_DEBUG_RANGE_IO(IntegerDebugOperator)
KV_DEBUG_RANGE_IO(VectorDebugOperator)
#undef KV_DEBUG_RANGE_IO
