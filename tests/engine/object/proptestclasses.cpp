#include "engine/object/proptestclasses.h"

#include "engine/object/objecttestclasses.h"

#include "engine/fastload/blockallocator.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/genericobject.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/memalloc.h"

std::atomic<int32_t> Leaf::s_live{0};
std::atomic<int32_t> Holder::s_live{0};

constinit ClassDescriptor Leaf::s_classDescriptor = Engine::DescribeClass<Leaf>("Leaf", ManagedObject::kClassID);
constinit ClassDescriptor DataLeaf::s_classDescriptor =
    Engine::DescribeClass<DataLeaf>("DataLeaf", Leaf::kClassID, ClassDescriptor::kDataObject);
constinit ClassDescriptor Holder::s_classDescriptor =
    Engine::DescribeClass<Holder>("Holder", ManagedObject::kClassID, ClassDescriptor::kDynamicProperties);

void Leaf::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DataLeaf::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Holder::RegisterClass() {
    const Holder probe;
    s_classDescriptor.dynamicPropertiesOffset =
        uint32_t(reinterpret_cast<const char*>(&probe.properties) - reinterpret_cast<const char*>(&probe));
    ClassManager::RegisterClass(&s_classDescriptor);
}

Object* Leaf::Clone(Object* destination) const {
    Leaf* copy = destination ? static_cast<Leaf*>(destination)
                             : static_cast<Leaf*>(Engine::CreateInstance<Leaf>(0, nullptr));
    ManagedObject::Clone(copy);
    copy->value = value;
    return copy;
}

Holder::Holder() {
    properties.SetOwnerOffset(
        uint32_t(reinterpret_cast<const char*>(&properties) - reinterpret_cast<const char*>(this)));
    s_live.fetch_add(1);
}

Holder::~Holder() {
    Object::Delete(pointer);
    s_live.fetch_sub(1);
}

void Holder::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    stream->ReadValue(count);
    // The holder owns its pointer: it ends it.
    stream->ReadObjectPtr(&pointer, PropertyDescriptor::kOwnsPointer);
    stream->ReadHandleWithObject(Leaf::kClassID, &reference);
    stream->ReadHandle(&handle);
    stream->ReadLString(&text);
    stream->ReadDynamicProperties(&properties);
}

void StartPropertyTestModel() {
    Engine::ObjectModel::StartUp();
    RegisterTestClasses();
    GenericObject::RegisterClass();
    DynamicPropertiesSet::RegisterClass();
    Leaf::RegisterClass();
    DataLeaf::RegisterClass();
    Holder::RegisterClass();
    ClassManager::Validate();
    LoadedObjectMap::Create();
}

void StopPropertyTestModel() {
    LoadedObjectMap::Destroy();
    Engine::ObjectModel::ShutDown();
}
