#pragma once
// The sound kit's 32-bit identifier of a resource (event, switch, state, bank
// ...), embedded by value in the sound data objects.

#include "engine/object/object.h"

#include <cstdint>

struct WwiseID {
    KV_VALUE_CLASS(WwiseID)

public:
    // The kinds of kit resources an identifier may designate.
    enum ResourceType : uint32_t {
        ResType_Event = 0,
        ResType_Switch = 1,
        ResType_SwitchGroup = 2,
        ResType_State = 3,
        ResType_Rtpc = 4,
        ResType_Effect = 5,
        ResType_Bank = 6,
        ResType_Unknown = 7,
    };
    static constexpr uint32_t kResourceTypeEnumID = 0x7D759503u;
    static PropertyDescriptor s_properties[1];
    static const EnumDescriptor s_enums[1];

    // The descriptor's binary load: 4 bytes.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    // Constructs in place; a non-zero id records the placement first.
    static WwiseID* Construct(void* memory, ObjectID id);

    uint32_t ShortID = 0;
};
