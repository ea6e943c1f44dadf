#include "engine/logic/conversionoperators.h"

#include "engine/object/classmanager.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define KV_DEFINE_CONVERSION(Name, id, ...) KV_PIN_NODE_DEFINE(Name, __VA_ARGS__)
KV_CONVERSION_OPERATORS(KV_DEFINE_CONVERSION)
#undef KV_DEFINE_CONVERSION

void RegisterConversionOperatorClasses() {
#define KV_REGISTER_CONVERSION(Name, ...) Name::RegisterClass();
    KV_CONVERSION_OPERATORS(KV_REGISTER_CONVERSION)
#undef KV_REGISTER_CONVERSION
}
