#pragma once
// Reads an owned pointer to an object that derives from Object but is not a
// ManagedObject (node solvers, persistence entries), in the object-pointer
// encoding: tag 0 inline (id, class id, body) or tag 3 null. Such objects have
// no identity, so the by-id tags are bad content for them.

class BinaryStream;
class ClassDescriptor;
class Object;

namespace Engine {

// True with *out set (null for the null tag); false when the stream failed or
// the content is bad (stream marked failed, nothing created survives).
bool ReadOwnedObject(BinaryStream* stream, const ClassDescriptor* base, Object** out);

} // namespace Engine
