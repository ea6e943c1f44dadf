#include "engine/logic/bufferoperators.h"

#include "engine/object/classmanager.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr EnumValue kUpdateModeValues[] = {
    {"TimeBased", 0, Crc32::HashStringConst("TimeBased")},
    {"FrameBased", 1, Crc32::HashStringConst("FrameBased")},
};
constexpr EnumValue kResetModeValues[] = {
    {"ResetToMin", 0, Crc32::HashStringConst("ResetToMin")},
    {"ResetToMax", 1, Crc32::HashStringConst("ResetToMax")},
};
constexpr EnumDescriptor kCumulativeEnums[] = {
    {kUpdateModeValues, 2, Crc32::HashStringConst("CumulativeBuffer::FXCumulativeUpdateMode"),
     "CumulativeBuffer::FXCumulativeUpdateMode"},
    {kResetModeValues, 2, Crc32::HashStringConst("CumulativeBuffer::FXCumulativeResetMode"),
     "CumulativeBuffer::FXCumulativeResetMode"},
};

// Four little-endian words in one piece, so a short record changes nothing.
template <size_t N>
bool ReadBufferWords(BinaryReadStream* stream, uint32_t (&words)[N]) {
    return stream->ReadFixed(words, uint32_t(sizeof(words)));
}

float BufferWordAsFloat(uint32_t word) {
    float f;
    static_assert(sizeof f == sizeof word);
    __builtin_memcpy(&f, &word, 4);
    return f;
}

} // namespace

PropertyDescriptor ValueBuffer::s_properties[3] = {KV_FIELD_PROPERTY(ValueBuffer, BufferID, kTypeU32)
    KV_FIELD_PROPERTY(ValueBuffer, Delay, kTypeFloat) KV_FIELD_PROPERTY(ValueBuffer, Interval, kTypeFloat)};
PropertyDescriptor ValueVelocity::s_properties[1] = {KV_FIELD_PROPERTY(ValueVelocity, VelocityID, kTypeU32)};
PropertyDescriptor CumulativeBuffer::s_properties[4] = {
    KV_FIELD_PROPERTY(CumulativeBuffer, CumulativeID, kTypeU32)
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("CumulativeMode"), kCumulativeEnums[0].enumID,
     PropertyDescriptor::MakeTypeWord(kTypeEnum), PropertyDescriptor::MakeLocation(offsetof(CumulativeBuffer, CumulativeMode)),
     nullptr, nullptr, 0},
    KV_FIELD_PROPERTY(CumulativeBuffer, AccumulationPeriod, kTypeFloat)
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("ResetMode"), kCumulativeEnums[1].enumID,
     PropertyDescriptor::MakeTypeWord(kTypeEnum), PropertyDescriptor::MakeLocation(offsetof(CumulativeBuffer, ResetMode)),
     nullptr, nullptr, 0},
};

constinit ClassDescriptor ValueBuffer::s_classDescriptor = Engine::DescribeClass<ValueBuffer>(
    "ValueBuffer", Operator::kClassID, ClassDescriptor::kAbstract, ValueBuffer::s_properties, 3);
constinit ClassDescriptor ValueVelocity::s_classDescriptor = Engine::DescribeClass<ValueVelocity>(
    "ValueVelocity", Operator::kClassID, ClassDescriptor::kAbstract, ValueVelocity::s_properties, 1);
constinit ClassDescriptor CumulativeBuffer::s_classDescriptor =
    Engine::DescribeClass<CumulativeBuffer>("CumulativeBuffer", Operator::kClassID, ClassDescriptor::kAbstract,
                                            CumulativeBuffer::s_properties, 4, kCumulativeEnums, 2);
void ValueBuffer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ValueVelocity::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void CumulativeBuffer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

#define KV_TWO_PIN_DEFINE(Name, Base, OutputName)                                                          \
    PropertyDescriptor Name::s_properties[2] = {KV_PIN_PROPERTY(Name, Input) KV_PIN_PROPERTY(Name, OutputName)}; \
    constinit ClassDescriptor Name::s_classDescriptor =                                                    \
        Engine::DescribeClass<Name>(#Name, Base::kClassID, 0, Name::s_properties, 2);                      \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
KV_TWO_PIN_DEFINE(FloatBuffer, ValueBuffer, Output)
KV_TWO_PIN_DEFINE(IntegerBuffer, ValueBuffer, Output)
KV_TWO_PIN_DEFINE(VectorBuffer, ValueBuffer, Output)
KV_TWO_PIN_DEFINE(QuaternionBuffer, ValueBuffer, Output)
KV_TWO_PIN_DEFINE(FloatVelocity, ValueVelocity, Velocity)
KV_TWO_PIN_DEFINE(IntegerVelocity, ValueVelocity, Velocity)
KV_TWO_PIN_DEFINE(VectorVelocity, ValueVelocity, Velocity)
KV_TWO_PIN_DEFINE(QuaternionVelocity, ValueVelocity, Velocity)
#undef KV_TWO_PIN_DEFINE

#define KV_CUMULATIVE_DEFINE(Name, Max, Min, In)                                                           \
    PropertyDescriptor Name::s_properties[6] = {                                                           \
        KV_PIN_PROPERTY(Name, Max) KV_PIN_PROPERTY(Name, Min) KV_PIN_PROPERTY(Name, In)                    \
            KV_PIN_PROPERTY(Name, Result) KV_PIN_PROPERTY(Name, ForceReset) KV_PIN_PROPERTY(Name, ResetSignal)}; \
    constinit ClassDescriptor Name::s_classDescriptor =                                                    \
        Engine::DescribeClass<Name>(#Name, CumulativeBuffer::kClassID, 0, Name::s_properties, 6);          \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
KV_CUMULATIVE_DEFINE(FloatCumulativeBuffer, MaxFloat, MinFloat, InputFloat)
KV_CUMULATIVE_DEFINE(IntegerCumulativeBuffer, MaxInt, MinInt, InputInt)
KV_CUMULATIVE_DEFINE(VectorCumulativeBuffer, MaxVector, MinVector, InputVector)
#undef KV_CUMULATIVE_DEFINE

void RegisterBufferOperatorClasses() {
    ClassManager::RegisterEnum(&kCumulativeEnums[0], true);
    ClassManager::RegisterEnum(&kCumulativeEnums[1], true);
    ValueBuffer::RegisterClass();
    FloatBuffer::RegisterClass();
    IntegerBuffer::RegisterClass();
    VectorBuffer::RegisterClass();
    QuaternionBuffer::RegisterClass();
    ValueVelocity::RegisterClass();
    FloatVelocity::RegisterClass();
    IntegerVelocity::RegisterClass();
    VectorVelocity::RegisterClass();
    QuaternionVelocity::RegisterClass();
    CumulativeBuffer::RegisterClass();
    FloatCumulativeBuffer::RegisterClass();
    IntegerCumulativeBuffer::RegisterClass();
    VectorCumulativeBuffer::RegisterClass();
}

void ValueBuffer::LoadBinary(BinaryReadStream* stream) {
    Operator::LoadBinary(stream);
    uint32_t words[3];
    if (!ReadBufferWords(stream, words))
        return;
    BufferID = words[0];
    Delay = BufferWordAsFloat(words[1]);
    Interval = BufferWordAsFloat(words[2]);
}

Object* ValueBuffer::Clone(Object* destination) const {
    auto* copy = static_cast<ValueBuffer*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->BufferID = BufferID;
    copy->Delay = Delay;
    copy->Interval = Interval;
    return copy;
}

void ValueBuffer::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const {
    ids->PushBack(Crc32::HashStringConst("BufferID"));
}

void ValueVelocity::LoadBinary(BinaryReadStream* stream) {
    Operator::LoadBinary(stream);
    LogicNode::ReadField(static_cast<BinaryStream*>(stream), &VelocityID);
}

Object* ValueVelocity::Clone(Object* destination) const {
    auto* copy = static_cast<ValueVelocity*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->VelocityID = VelocityID;
    return copy;
}

void ValueVelocity::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const {
    ids->PushBack(Crc32::HashStringConst("VelocityID"));
}

void CumulativeBuffer::LoadBinary(BinaryReadStream* stream) {
    Operator::LoadBinary(stream);
    uint32_t words[4];
    if (!ReadBufferWords(stream, words))
        return;
    CumulativeID = words[0];
    CumulativeMode = words[1];
    AccumulationPeriod = BufferWordAsFloat(words[2]);
    ResetMode = words[3];
}

Object* CumulativeBuffer::Clone(Object* destination) const {
    auto* copy = static_cast<CumulativeBuffer*>(destination);
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->CumulativeID = CumulativeID;
    copy->CumulativeMode = CumulativeMode;
    copy->AccumulationPeriod = AccumulationPeriod;
    copy->ResetMode = ResetMode;
    return copy;
}

void CumulativeBuffer::CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const {
    ids->PushBack(Crc32::HashStringConst("CumulativeID"));
}
