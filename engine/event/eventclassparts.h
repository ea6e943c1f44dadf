#pragma once
// Shared pieces of the reflected event classes: the clone target, property
// records, and the stream reads every loader repeats.

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/initializer.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"

#include <cstdint>

namespace EventClasses {

// The destination, or a new instance of the class with its defaults.
template <typename T>
T* CloneTarget(Object* destination) {
    return destination ? static_cast<T*>(destination) : static_cast<T*>(Engine::CreateInstance<T>(0, nullptr));
}

constexpr PropertyDescriptor Property(const char* name, uint32_t type, ClassID valueClass, uint32_t offset,
                                      uint32_t flags = PropertyDescriptor::kSaved) {
    return PropertyDescriptor{flags,   Crc32::HashStringConst(name), valueClass,
                              PropertyDescriptor::MakeTypeWord(type), PropertyDescriptor::MakeLocation(offset),
                              nullptr, nullptr, 0};
}

// Booleans are one byte on the stream.
inline bool ReadBool(BinaryStream* stream, bool* value) {
    uint8_t byte = 0;
    if (!stream->ReadValue(byte))
        return false;
    *value = byte != 0;
    return true;
}

// A handle member: one flag byte and a 32-bit id.
inline bool ReadHandle(BinaryStream* stream, Handle* member) { return stream->ReadHandle(member); }

// An object pointer read by reference; the tag is not kept.
inline bool ReadReference(BinaryStream* stream, ManagedObject** slot) { return stream->ReadReference(slot) >= 0; }

// A copy of the texts unless source and copy are one object.
inline void CopyText(String* to, const String& from) {
    if (to != &from)
        to->Assign(from.Data());
}
inline void CopyText(LString* to, const LString& from) {
    if (to != &from)
        to->Assign(from.Data());
}

// Object pointers of a copy are fixed up when its clone context ends.
template <typename T>
void CopyPointer(T** slot, T* value) {
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(slot), value, false);
}

} // namespace EventClasses
