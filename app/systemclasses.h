#pragma once
// The core reflected types the system registers at the end of its start-up, in
// their fixed order: 60 classes and 8 enumerations.

#include <cstddef>
#include <cstdint>

struct EnumDescriptor;

// Reflected as "Platform"; the C++ name stays clear of the platform layer's namespace.
enum PlatformKind : int32_t {
    Platform_Xenon = 0,
    Platform_PC = 1,
    Platform_PC_DX10 = 2,
    Platform_PS3 = 3,
    Platform_LRB = 4,
    NbPlatforms = 5,
    Platform_None = 6,
};

enum Language : int32_t {
    Language_None = 0,
    Language_English = 1,
    Language_French = 2,
    Language_Spanish = 3,
    Language_Polish = 4,
    Language_German = 5,
    Language_Chinese = 6,
    Language_Hungarian = 7,
    Language_Italian = 8,
    Language_Japanese = 9,
    Language_Czech = 10,
    Language_Korean = 11,
    Language_Russian = 12,
    Language_Dutch = 13,
    Language_Danish = 14,
    Language_Norwegian = 15,
    Language_Swedish = 16,
    Language_NbLanguages = 17,
};

namespace SystemClasses {

struct Entry {
    const char* name;
    // Classes register through their own function, enumerations by descriptor.
    void (*registerClass)();
    const EnumDescriptor* (*getEnum)();
};

// The list in registration order.
const Entry* GetEntries();
size_t GetEntryCount();

const EnumDescriptor* GetDTModeEnum();
const EnumDescriptor* GetLanguageEnum();
const EnumDescriptor* GetPlatformEnum();

} // namespace SystemClasses

namespace Engine::Init {
// Registers every entry of the list with the class manager, which must exist.
void RegisterSystemClasses();
} // namespace Engine::Init
