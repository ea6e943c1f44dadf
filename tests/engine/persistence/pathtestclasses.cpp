#include "engine/persistence/pathtestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

#include <cstddef>

namespace {

uint32_t Offset(const void* object, const void* member) {
    return uint32_t(static_cast<const char*>(member) - static_cast<const char*>(object));
}

PropertyDescriptor Describe(const char* name, uint32_t typeWord, uint32_t offset, ClassID valueClass = 0) {
    PropertyDescriptor d{PropertyDescriptor::kSaved, Crc32::HashString(name), valueClass, typeWord,
                         PropertyDescriptor::MakeLocation(offset), nullptr, nullptr, 0};
    d.Prepare();
    return d;
}

PropertyDescriptor g_leafProperties[4];
PropertyDescriptor g_rootProperties[7];

} // namespace

constinit ClassDescriptor PathLeaf::s_classDescriptor =
    Engine::DescribeClass<PathLeaf>("PathLeaf", ManagedObject::kClassID, 0, g_leafProperties, 4);
constinit ClassDescriptor ReadOnlyLeaf::s_classDescriptor =
    Engine::DescribeClass<ReadOnlyLeaf>("ReadOnlyLeaf", PathLeaf::kClassID, ClassDescriptor::kGraphicData);
constinit ClassDescriptor PathRoot::s_classDescriptor =
    Engine::DescribeClass<PathRoot>("PathRoot", ManagedObject::kClassID, 0, g_rootProperties, 7);

uint32_t PathIds::Get(const char* name) { return Crc32::HashString(name); }

void PathLeaf::RegisterClass() {
    const PathLeaf probe;
    g_leafProperties[0] = Describe("value", PropertyDescriptor::MakeTypeWord(kTypeS32), Offset(&probe, &probe.value));
    g_leafProperties[1] = Describe("mask", PropertyDescriptor::MakeTypeWord(kTypeU32), Offset(&probe, &probe.mask));
    g_leafProperties[2] = Describe("wide", PropertyDescriptor::MakeTypeWord(kTypeU64), Offset(&probe, &probe.wide));
    g_leafProperties[3] = Describe("numbers", PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeS32, 3),
                                   Offset(&probe, &probe.numbers));
    ClassManager::RegisterClass(&s_classDescriptor);
}

void ReadOnlyLeaf::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void PathRoot::RegisterClass() {
    const PathRoot probe;
    g_rootProperties[0] = Describe("plain", PropertyDescriptor::MakeTypeWord(kTypeS32), Offset(&probe, &probe.plain));
    g_rootProperties[1] = Describe("pointer", PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
                                   Offset(&probe, &probe.pointer), PathLeaf::kClassID);
    g_rootProperties[2] = Describe("items", PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeObjectPtr, 5),
                                   Offset(&probe, &probe.items), PathLeaf::kClassID);
    g_rootProperties[3] = Describe("list", PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeS32),
                                   Offset(&probe, &probe.list));
    g_rootProperties[4] = Describe("shared", PropertyDescriptor::MakeTypeWord(kTypeReference),
                                   Offset(&probe, &probe.shared), PathLeaf::kClassID);
    g_rootProperties[5] = Describe("sharedList", PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeReference, 2),
                                   Offset(&probe, &probe.sharedList), PathLeaf::kClassID);
    g_rootProperties[6] = Describe("empty", PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
                                   Offset(&probe, &probe.empty), PathLeaf::kClassID);
    ClassManager::RegisterClass(&s_classDescriptor);
}

Object* PathLeaf::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<PathLeaf*>(destination)
                             : static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0, nullptr));
    ManagedObject::Clone(copy);
    copy->value = value;
    copy->mask = mask;
    copy->wide = wide;
    for (int i = 0; i < 3; ++i)
        copy->numbers[i] = numbers[i];
    return copy;
}

Object* ReadOnlyLeaf::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<ReadOnlyLeaf*>(destination)
                             : static_cast<ReadOnlyLeaf*>(Engine::CreateInstance<ReadOnlyLeaf>(0, nullptr));
    return PathLeaf::Clone(copy);
}

PathRoot::~PathRoot() {
    Object::Delete(pointer);
    for (PathLeaf* item : items)
        Object::Delete(item);
}

void RegisterPathTestClasses() {
    PathLeaf::RegisterClass();
    ReadOnlyLeaf::RegisterClass();
    PathRoot::RegisterClass();
}
