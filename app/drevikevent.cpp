#include "app/drevikevent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "kestle/file/binaryreadstream.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

constinit ClassDescriptor DrevikEvent::s_classDescriptor =
    Engine::DescribeClass<DrevikEvent>("DrevikEvent", Object::kClassID);
constinit ClassDescriptor DrevikPingEvent::s_classDescriptor =
    Engine::DescribeClass<DrevikPingEvent>("DrevikPingEvent", Object::kClassID);

PropertyDescriptor DrevikNameChangedEvent::s_properties[] = {
    {0, Crc32::HashStringConst("ObjectID"), 0, PropertyDescriptor::MakeTypeWord(kTypeObjectID),
     PropertyDescriptor::MakeLocation(offsetof(DrevikNameChangedEvent, ObjectID)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("ObjectName"), 0, PropertyDescriptor::MakeTypeWord(kTypeString),
     PropertyDescriptor::MakeLocation(offsetof(DrevikNameChangedEvent, ObjectName)), nullptr, nullptr, 0},
};

constinit ClassDescriptor DrevikNameChangedEvent::s_classDescriptor = Engine::DescribeClass<DrevikNameChangedEvent>(
    "DrevikNameChangedEvent", Object::kClassID, 0, s_properties, 2);

void DrevikEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DrevikPingEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DrevikNameChangedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

template <typename T>
T* DrevikCopyTarget(Object* destination) {
    return destination ? new (destination) T() : static_cast<T*>(Engine::CreateInstance<T>(0, nullptr));
}

} // namespace

Object* DrevikEvent::Clone(Object* destination) const {
    DrevikEvent* copy = DrevikCopyTarget<DrevikEvent>(destination);
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}

Object* DrevikPingEvent::Clone(Object* destination) const {
    DrevikPingEvent* copy = DrevikCopyTarget<DrevikPingEvent>(destination);
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}

void DrevikNameChangedEvent::LoadBinary(BinaryReadStream* stream) {
    int32_t id = 0;
    if (!stream->ReadValue(id))
        return;
    String name;
    if (!stream->ReadString(name))
        return;
    ObjectID = uint32_t(id);
    ObjectName = name;
}

Object* DrevikNameChangedEvent::Clone(Object* destination) const {
    DrevikNameChangedEvent* copy = DrevikCopyTarget<DrevikNameChangedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    copy->ObjectID = ObjectID;
    copy->ObjectName = ObjectName;
    return copy;
}
