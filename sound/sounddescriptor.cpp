#include "sound/sounddescriptor.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmanager.h"

#include <cstddef>
#include <new>

namespace {

constexpr uint32_t kSoundDescriptorFlags = 8;

constexpr ClassDescriptor DescribeSoundDescriptor() {
    ClassDescriptor d = Engine::DescribeValueClass<SoundDescriptor>(
        "SoundDescriptor", kSoundDescriptorFlags, SoundDescriptor::s_properties, 2, SoundDescriptor::kClassVersion);
    d.loadBinary = &SoundDescriptor::LoadBinary;
    return d;
}

} // namespace

PropertyDescriptor SoundDescriptor::s_properties[2] = {
    {0, SoundDescriptor::kActivePropertyID, 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(SoundDescriptor, Active)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, SoundDescriptor::kSoundIDPropertyID, WwiseID::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeBaseObject), PropertyDescriptor::MakeLocation(offsetof(SoundDescriptor, SoundID)),
     nullptr, nullptr, 0},
};

constinit ClassDescriptor SoundDescriptor::s_classDescriptor = DescribeSoundDescriptor();
void SoundDescriptor::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void SoundDescriptor::LoadBinary(void* object, BinaryReadStream* stream) {
    auto* descriptor = static_cast<SoundDescriptor*>(object);
    static_cast<BinaryStream*>(stream)->ReadObjectMember(WwiseID::GetStaticClassDescriptor(),
                                                        reinterpret_cast<Object*>(&descriptor->SoundID));
}

SoundDescriptor* SoundDescriptor::Construct(void* memory, ObjectID id) {
    if (!memory)
        return nullptr;
    if (id != 0 && ObjectManager::Get())
        ObjectManager::Get()->AddCreatedObject(memory, id);
    return new (memory) SoundDescriptor();
}
