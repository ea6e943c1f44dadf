#include "logictest.h"

#include "engine/logic/typedvalues.h"

uint32_t GraphBytes::ConstantFloat(uint32_t constantID, float value) {
    Node(ConstantFloatValue::kClassID);
    b.u32(constantID).u8(1);
    const uint32_t id = Output(FloatOutput::kClassID);
    b.f32(value);
    return id;
}

uint32_t GraphBytes::ConstantInteger(uint32_t constantID, uint32_t value) {
    Node(ConstantIntegerValue::kClassID);
    b.u32(constantID).u8(1);
    const uint32_t id = Output(IntegerOutput::kClassID);
    b.u32(value);
    return id;
}

uint32_t GraphBytes::ConstantVector(uint32_t constantID, float x, float y, float z, float w) {
    Node(ConstantVectorValue::kClassID);
    b.u32(constantID).u8(1);
    const uint32_t id = Output(VectorOutput::kClassID);
    Vec(b, x, y, z, w);
    return id;
}

uint32_t GraphBytes::ConstantQuaternion(uint32_t constantID, float x, float y, float z, float w) {
    Node(ConstantQuaternionValue::kClassID);
    b.u32(constantID).u8(1);
    const uint32_t id = Output(QuaternionOutput::kClassID);
    Vec(b, x, y, z, w);
    return id;
}
