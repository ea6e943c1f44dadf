#pragma once
// Stateless nodes that convert between the graph's value types. Angles on the
// graph side are degrees.

#include "engine/logic/operatornode.h"

#define KV_CONVERSION_OPERATORS(KV_OP_)                                                                             \
    KV_OP_(VectorToFloat, 0xadaf4ed2u, (VectorInput, Input), (FloatOutput, X), (FloatOutput, Y), (FloatOutput, Z),   \
      (FloatOutput, W))                                                                                         \
    KV_OP_(FloatToVector, 0x6e909beau, (VectorOutput, Output), (FloatInput, X), (FloatInput, Y), (FloatInput, Z),    \
      (FloatInput, W))                                                                                          \
    KV_OP_(WorldToScreen, 0x88e15f23u, (VectorInput, WorldPosition), (VectorOutput, ScreenPosition))                 \
    KV_OP_(IntegerToFloat, 0xe74a9cc1u, (IntegerInput, IntegerValue), (FloatOutput, FloatValue))                     \
    KV_OP_(FloatToInteger, 0xe61cd6c2u, (FloatInput, FloatValue), (IntegerOutput, IntegerValue))                     \
    KV_OP_(QuaternionToEuler, 0x1ea75879u, (QuaternionInput, Input), (FloatOutput, Yaw), (FloatOutput, Pitch),       \
      (FloatOutput, Roll))                                                                                      \
    KV_OP_(EulerToQuaternion, 0x0b4b88d4u, (FloatInput, Yaw), (FloatInput, Pitch), (FloatInput, Roll),               \
      (QuaternionOutput, Output))                                                                               \
    KV_OP_(AngleAxisToQuaternion, 0x3610e0c0u, (VectorInput, Axis), (FloatInput, Angle), (QuaternionOutput, Result)) \
    KV_OP_(QuaternionToAngleAxis, 0xc1199c46u, (QuaternionInput, Input), (VectorOutput, Axis), (FloatOutput, Angle)) \
    KV_OP_(VectorsToQuaternion, 0x3060f4b3u, (VectorInput, A), (VectorInput, B), (QuaternionOutput, Result))

#define KV_DECLARE_CONVERSION(Name, id, ...) KV_PIN_NODE(Name, id, __VA_ARGS__)
KV_CONVERSION_OPERATORS(KV_DECLARE_CONVERSION)
#undef KV_DECLARE_CONVERSION

void RegisterConversionOperatorClasses();
