#include "engine/logic/arithmeticoperators.h"

#include "engine/object/classmanager.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define KV_DEFINE_ARITHMETIC(Name, ...) KV_PIN_NODE_DEFINE(Name, __VA_ARGS__)
KV_ARITHMETIC_OPERATORS(KV_DEFINE_ARITHMETIC)
#undef KV_DEFINE_ARITHMETIC

void RegisterArithmeticOperatorClasses() {
    // Stored data finds ArcLength by its stated id.
    OperatorPointOnLines::s_properties[0].propertyID = kArcLengthPropertyID;
#define KV_REGISTER_ARITHMETIC(Name, ...) Name::RegisterClass();
    KV_ARITHMETIC_OPERATORS(KV_REGISTER_ARITHMETIC)
#undef KV_REGISTER_ARITHMETIC
}
