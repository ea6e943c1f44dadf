#include "engine/logic/linkable.h"

#include "engine/fastload/binarystream.h"
#include "engine/logic/operator.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr uint32_t kPinSourceID = Crc32::HashStringConst("Source");
constexpr uint32_t kPinOwnerID = Crc32::HashStringConst("Owner");

} // namespace

PropertyDescriptor g_linkableOutputProperties[1] = {
    {0, kPinOwnerID, Operator::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(LinkableOutput, Owner)), nullptr, nullptr, 0},
};

#define KV_INPUT_SOURCE_PROPERTY(Name)                                                                   \
    PropertyDescriptor g_##Name##Properties[1] = {                                                       \
        {PropertyDescriptor::kSaved, kPinSourceID, Name::OutputType::kClassID,                               \
         PropertyDescriptor::MakeTypeWord(kTypeObjectPtr), PropertyDescriptor::MakeLocation(offsetof(Name, Source)), \
         nullptr, nullptr, 0},                                                                           \
    };
KV_INPUT_SOURCE_PROPERTY(FloatInput)
KV_INPUT_SOURCE_PROPERTY(IntegerInput)
KV_INPUT_SOURCE_PROPERTY(VectorInput)
KV_INPUT_SOURCE_PROPERTY(QuaternionInput)
#undef KV_INPUT_SOURCE_PROPERTY

constinit ClassDescriptor Linkable::s_classDescriptor = Engine::DescribeClass<Linkable>("Linkable", Object::kClassID);
constinit ClassDescriptor LinkableOutput::s_classDescriptor = Engine::DescribeClass<LinkableOutput>(
    "LinkableOutput", Linkable::kClassID, 0, g_linkableOutputProperties, 1);
constinit ClassDescriptor LinkableInput::s_classDescriptor =
    Engine::DescribeClass<LinkableInput>("LinkableInput", Linkable::kClassID);

#define KV_OUTPUT_DEFINE(Name)                                                                                   \
    constinit ClassDescriptor Name::s_classDescriptor = Engine::DescribeClass<Name>(#Name, LinkableOutput::kClassID); \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
KV_OUTPUT_DEFINE(FloatOutput)
KV_OUTPUT_DEFINE(IntegerOutput)
KV_OUTPUT_DEFINE(VectorOutput)
KV_OUTPUT_DEFINE(QuaternionOutput)
#undef KV_OUTPUT_DEFINE

#define KV_INPUT_DEFINE(Name)                                                                           \
    constinit ClassDescriptor Name::s_classDescriptor =                                                 \
        Engine::DescribeClass<Name>(#Name, LinkableInput::kClassID, 0, g_##Name##Properties, 1);        \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }                     \
    void Name::LoadBinary(BinaryReadStream* stream) {                                                   \
        LinkableInput::LoadBinary(stream);                                                              \
        static_cast<BinaryStream*>(stream)->ReadObjectPtr(reinterpret_cast<ManagedObject**>(&Source));  \
    }                                                                                                   \
    Object* Name::Clone(Object* destination) const {                                                    \
        auto* copy = static_cast<Name*>(LinkableInput::Clone(destination));                             \
        if (copy)                                                                                       \
            Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->Source), Source, false); \
        return copy;                                                                                    \
    }
KV_INPUT_DEFINE(FloatInput)
KV_INPUT_DEFINE(IntegerInput)
KV_INPUT_DEFINE(VectorInput)
KV_INPUT_DEFINE(QuaternionInput)
#undef KV_INPUT_DEFINE

void Linkable::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void LinkableOutput::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void LinkableInput::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* Linkable::CloneTarget(Object* destination) const {
    if (destination)
        return destination;
    const ClassDescriptor* d = GetClassDescriptor();
    return d->create ? d->create(0, nullptr) : nullptr;
}

Object* Linkable::Clone(Object* destination) const {
    Object* copy = CloneTarget(destination);
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}

Object* LinkableOutput::Clone(Object* destination) const { return Linkable::Clone(destination); }

void RegisterLinkableClasses() {
    Linkable::RegisterClass();
    LinkableOutput::RegisterClass();
    FloatOutput::RegisterClass();
    IntegerOutput::RegisterClass();
    VectorOutput::RegisterClass();
    QuaternionOutput::RegisterClass();
    LinkableInput::RegisterClass();
    FloatInput::RegisterClass();
    IntegerInput::RegisterClass();
    VectorInput::RegisterClass();
    QuaternionInput::RegisterClass();
}
