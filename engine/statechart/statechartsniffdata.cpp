#include "engine/statechart/statechartsniffdata.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor StatechartSniffData::s_classDescriptor =
    Engine::DescribeClass<StatechartSniffData>("StatechartSniffData", Object::kClassID);

void StatechartSniffData::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
