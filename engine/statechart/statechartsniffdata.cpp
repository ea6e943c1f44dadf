#include "engine/statechart/statechartsniffdata.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/statechart/statechart.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {
constexpr EnumValue kResultValues[] = {
    {"RESULT_CONSUMED", 0, Crc32::HashStringConst("RESULT_CONSUMED")},
    {"RESULT_UNHANDLE", 1, Crc32::HashStringConst("RESULT_UNHANDLE")},
};
constexpr EnumDescriptor kResultEnum = {kResultValues, 2, StatechartSniffData::kResultEnumID,
                                        "StatechartSniffData::Result"};
} // namespace

PropertyDescriptor StatechartSniffData::s_properties[] = {
    {0, Crc32::HashStringConst("Statechart"), Statechart::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(StatechartSniffData, m_statechart)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Result"), StatechartSniffData::kResultEnumID, PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(StatechartSniffData, ResultValue)), nullptr, nullptr, 0},
};

constinit ClassDescriptor StatechartSniffData::s_classDescriptor = Engine::DescribeClass<StatechartSniffData>(
    "StatechartSniffData", Object::kClassID, 0, s_properties, 2, &kResultEnum, 1);

void StatechartSniffData::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* StatechartSniffData::Clone(Object* destination) const {
    StatechartSniffData* copy =
        destination ? new (destination) StatechartSniffData()
                    : static_cast<StatechartSniffData*>(Engine::CreateInstance<StatechartSniffData>(0, nullptr));
    if (!copy)
        return nullptr;
    copy->m_statechart = m_statechart;
    copy->ResultValue = ResultValue;
    copy->m_event = m_event.Duplicate();
    Engine::Initializer::RecordPointer(this, copy);
    return copy;
}
