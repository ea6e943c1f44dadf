#include "engine/fastload/ownedobjectreader.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classmanager.h"
#include "engine/object/object.h"

namespace Engine {

bool ReadOwnedObject(BinaryStream* stream, const ClassDescriptor* base, Object** out) {
    *out = nullptr;
    uint8_t tag = 0;
    if (stream->Failed() || !stream->ReadValue(tag))
        return false;
    if (tag == BinaryStream::kTagNull)
        return true;
    uint32_t id = 0;
    uint32_t classID = 0;
    if (tag != BinaryStream::kTagInline || !stream->ReadValue(id) || !stream->ReadValue(classID)) {
        stream->MarkFailed();
        return false;
    }
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (!d || d->IsValueClass() || d->HasFlag(ClassDescriptor::kAbstract) || !d->IsKindOf(base)) {
        stream->MarkFailed();
        return false;
    }
    Object* object = ClassManager::CreateObject(classID, nullptr);
    if (!object) {
        stream->MarkFailed();
        return false;
    }
    if (!stream->LoadBody(d, object)) {
        Object::Delete(object);
        return false;
    }
    *out = object;
    return true;
}

} // namespace Engine
