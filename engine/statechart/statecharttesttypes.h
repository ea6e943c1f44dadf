#pragma once
// The statechart test types and the text query result the system registers at
// start-up. What exists so far is each type's reflected identity (name, class
// id, base); their members come with the statechart tools.

#include "engine/object/object.h"
#include "engine/statechart/statechart.h"

#include <cstdint>

struct EnumDescriptor;

enum TestStatecharMyEnum : int32_t {
    TestStatecharMyEnumValue1 = 0,
    TestStatecharMyEnumValue2 = 1,
    TestStatecharMyEnumValue3 = 2,
};

namespace StatechartTestTypes {
const EnumDescriptor* GetMyEnum();
} // namespace StatechartTestTypes

#define KV_STATECHART_TEST_TYPE(Name, Base) \
    class Name : public Base {              \
        KV_REFLECTED_CLASS(Name)            \
                                            \
    public:                                 \
        Name() = default;                   \
    };

KV_STATECHART_TEST_TYPE(TestStatechart00Listener, Object)
KV_STATECHART_TEST_TYPE(TestStatechartContainer, Object)
KV_STATECHART_TEST_TYPE(TestStatechartEventBase, Object)
KV_STATECHART_TEST_TYPE(TestStatechartEventDerived, TestStatechartEventBase)
KV_STATECHART_TEST_TYPE(TestStatechartEventX, Object)
KV_STATECHART_TEST_TYPE(TestStatechartEventY, Object)
KV_STATECHART_TEST_TYPE(TestStatechartMoldedBaseClass, Statechart)

#undef KV_STATECHART_TEST_TYPE

struct TestStatechartStruct {
    KV_VALUE_CLASS(TestStatechartStruct)
};

struct TextQueryResult {
    KV_VALUE_CLASS(TextQueryResult)
};
