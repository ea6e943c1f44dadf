#include "engine/statechart/statechartstate.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/statechart/statechart.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor StatechartState::s_properties[] = {
    {0, Crc32::HashStringConst("StateDesc"), StatechartStateDesc::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(StatechartState, m_stateDesc)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Parent"), StatechartState::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(StatechartState, m_parent)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Statechart"), Statechart::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(StatechartState, m_statechart)), nullptr, nullptr, 0},
};

namespace {
// State classes are abstract in C++ too: the descriptor has no factory.
constexpr ClassDescriptor DescribeStateClass() {
    ClassDescriptor d = Engine::DescribeClass<Object>("StatechartState", Object::kClassID, ClassDescriptor::kAbstract,
                                                      StatechartState::s_properties, 3);
    d.classID = StatechartState::kClassID;
    d.objectSize = uint32_t(sizeof(StatechartState));
    d.destruct = nullptr;
    return d;
}
} // namespace

constinit ClassDescriptor StatechartState::s_classDescriptor = DescribeStateClass();

void StatechartState::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
