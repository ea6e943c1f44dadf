#include "engine/statechart/statechartmanager.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/statechart/statechartdesc.h"
#include "kestle/memory/memallochelper.h"

#include <cstddef>
#include <iterator>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor StatechartManager::s_properties[] = {
    {0x80, Crc32::HashStringConst("StatechartDescs"), StatechartDesc::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(StatechartManager, StatechartDescs)), nullptr, nullptr, 0},
};

constinit ClassDescriptor StatechartManager::s_classDescriptor = Engine::DescribeClass<StatechartManager>(
    "StatechartManager", Object::kClassID, 0, s_properties, uint32_t(std::size(s_properties)));

void StatechartManager::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

StatechartManager* StatechartManager::s_instance = nullptr;

StatechartManager* StatechartManager::Create() {
    if (!s_instance)
        s_instance = System::Memory::NewObject<StatechartManager>(nullptr);
    return s_instance;
}

void StatechartManager::Destroy() {
    if (!s_instance)
        return;
    StatechartManager* instance = s_instance;
    s_instance = nullptr;
    instance->Clear();
    System::Memory::DeleteObject(instance);
}

void StatechartManager::RegisterDesc(StatechartDesc* desc) { StatechartDescs.PushBack(desc); }

void StatechartManager::UnregisterDesc(StatechartDesc* desc) {
    for (uint32_t i = 0; i < StatechartDescs.GetSize(); ++i) {
        if (StatechartDescs[i] == desc) {
            StatechartDescs.Remove(i);
            return;
        }
    }
}

void StatechartManager::Clear() {
    while (!StatechartDescs.IsEmpty())
        StatechartDescs.Remove(0);
}
