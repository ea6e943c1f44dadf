#pragma once
// The form in which sound objects embed a kit identifier.

#include "engine/object/object.h"
#include "sound/wwiseid.h"

#include <cstdint>

struct SoundDescriptor {
    KV_VALUE_CLASS(SoundDescriptor)

public:
    // Stored data names the two members by these ids.
    static constexpr uint32_t kActivePropertyID = 0x942C48F9u;
    static constexpr uint32_t kSoundIDPropertyID = 0xDA6931AFu;
    static constexpr uint32_t kClassVersion = 1;
    static PropertyDescriptor s_properties[2];

    // Reads only the embedded identifier; Active is not on the stream.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    static SoundDescriptor* Construct(void* memory, ObjectID id);

    bool Active = false;
    WwiseID SoundID;
};
