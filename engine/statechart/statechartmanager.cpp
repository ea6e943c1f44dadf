#include "engine/statechart/statechartmanager.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/memory/memallochelper.h"

constinit ClassDescriptor StatechartManager::s_classDescriptor =
    Engine::DescribeClass<StatechartManager>("StatechartManager", Object::kClassID);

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
