#include "sound/wwiseid.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmanager.h"
#include "kestle/file/binaryreadstream.h"

#include <cstddef>
#include <new>

namespace {

constexpr EnumValue kWwiseResourceTypeValues[] = {
    {"ResType_Event", WwiseID::ResType_Event, Crc32::HashStringConst("ResType_Event")},
    {"ResType_Switch", WwiseID::ResType_Switch, Crc32::HashStringConst("ResType_Switch")},
    {"ResType_SwitchGroup", WwiseID::ResType_SwitchGroup, Crc32::HashStringConst("ResType_SwitchGroup")},
    {"ResType_State", WwiseID::ResType_State, Crc32::HashStringConst("ResType_State")},
    {"ResType_Rtpc", WwiseID::ResType_Rtpc, Crc32::HashStringConst("ResType_Rtpc")},
    {"ResType_Effect", WwiseID::ResType_Effect, Crc32::HashStringConst("ResType_Effect")},
    {"ResType_Bank", WwiseID::ResType_Bank, Crc32::HashStringConst("ResType_Bank")},
    {"ResType_Unknown", WwiseID::ResType_Unknown, Crc32::HashStringConst("ResType_Unknown")},
};

constexpr uint32_t kWwiseIDFlags = 8;

constexpr ClassDescriptor DescribeWwiseID() {
    ClassDescriptor d = Engine::DescribeValueClass<WwiseID>("WwiseID", kWwiseIDFlags, WwiseID::s_properties, 1, 0);
    d.enums = WwiseID::s_enums;
    d.enumCount = 1;
    d.loadBinary = &WwiseID::LoadBinary;
    return d;
}

} // namespace

PropertyDescriptor WwiseID::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("ShortID"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(WwiseID, ShortID)), nullptr, nullptr, 0},
};
const EnumDescriptor WwiseID::s_enums[1] = {
    {kWwiseResourceTypeValues, 8, WwiseID::kResourceTypeEnumID, "WwiseID::ResourceType"},
};

constinit ClassDescriptor WwiseID::s_classDescriptor = DescribeWwiseID();
void WwiseID::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WwiseID::LoadBinary(void* object, BinaryReadStream* stream) {
    // ReadValue refills first when the 4 bytes straddle the window's end.
    stream->ReadValue(static_cast<WwiseID*>(object)->ShortID);
}

WwiseID* WwiseID::Construct(void* memory, ObjectID id) {
    if (!memory)
        return nullptr;
    if (id != 0 && ObjectManager::Get())
        ObjectManager::Get()->AddCreatedObject(memory, id);
    return new (memory) WwiseID();
}
