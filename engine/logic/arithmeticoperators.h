#pragma once
// The arithmetic, rounding, vector and quaternion operator nodes: their pins are
// their only members, inputs first, then Result. What Result yields is the
// effect runtime's (graphic/fx/operatorkernel.h).

#include "engine/logic/operatornode.h"

#define KV_FI(N) (FloatInput, N)
#define KV_VI(N) (VectorInput, N)
#define KV_QI(N) (QuaternionInput, N)
#define KV_FR (FloatOutput, Result)
#define KV_VR (VectorOutput, Result)
#define KV_QR (QuaternionOutput, Result)

// X(Class, pins...) for every class, in registration order.
#define KV_ARITHMETIC_OPERATORS(KV_OP_)                                         \
    KV_OP_(OperatorVectorAdd, KV_VI(A), KV_VI(B), KV_VR)                        \
    KV_OP_(OperatorVectorSub, KV_VI(A), KV_VI(B), KV_VR)                        \
    KV_OP_(OperatorVectorMultiply, KV_VI(A), KV_VI(B), KV_VR)                   \
    KV_OP_(OperatorVectorFloatMultiply, KV_VI(A), KV_FI(B), KV_VR)              \
    KV_OP_(OperatorFloatAdd, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorFloatSub, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorFloatMul, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorFloatSin, KV_FI(Value), KV_FR)                               \
    KV_OP_(OperatorFloatCos, KV_FI(Value), KV_FR)                               \
    KV_OP_(OperatorFloatTan, KV_FI(Value), KV_FR)                               \
    KV_OP_(OperatorFloatExp, KV_FI(Value), KV_FI(Power), KV_FR)                 \
    KV_OP_(OperatorFloatSquareRoot, KV_FI(Value), KV_FR)                        \
    KV_OP_(OperatorFloatDiv, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorCross, KV_VI(A), KV_VI(B), KV_VR)                            \
    KV_OP_(OperatorDot, KV_VI(A), KV_VI(B), KV_FR)                              \
    KV_OP_(OperatorDistance, KV_VI(A), KV_VI(B), KV_FR)                         \
    KV_OP_(OperatorVectorAbs, KV_VI(A), KV_VR)                                  \
    KV_OP_(OperatorFloatAbs, KV_FI(A), KV_FR)                                   \
    KV_OP_(OperatorVectorClamp, KV_VI(Min), KV_VI(Max), KV_VI(Value), KV_VR)    \
    KV_OP_(OperatorFloatClamp, KV_FI(Min), KV_FI(Max), KV_FI(Value), KV_FR)     \
    KV_OP_(OperatorVectorMin, KV_VI(A), KV_VI(B), KV_VR)                        \
    KV_OP_(OperatorFloatMin, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorVectorMax, KV_VI(A), KV_VI(B), KV_VR)                        \
    KV_OP_(OperatorFloatMax, KV_FI(A), KV_FI(B), KV_FR)                         \
    KV_OP_(OperatorLength, KV_VI(A), KV_FR)                                     \
    KV_OP_(OperatorVectorNegate, KV_VI(Value), KV_VR)                           \
    KV_OP_(OperatorFloatNegate, KV_FI(Value), KV_FR)                            \
    KV_OP_(OperatorFloatInvert, KV_FI(Value), KV_FR)                            \
    KV_OP_(OperatorVectorInvert, KV_VI(Value), KV_VR)                           \
    KV_OP_(OperatorBlendFloats, KV_FI(A), KV_FI(B), KV_FI(BlendFactor), KV_FR)  \
    KV_OP_(OperatorBlendVectors, KV_VI(A), KV_VI(B), KV_FI(BlendFactor), KV_VR) \
    KV_OP_(OperatorNormalize, KV_VI(Input), KV_VR)                              \
    KV_OP_(OperatorQuaternionMul, KV_QI(A), KV_QI(B), KV_QR)                    \
    KV_OP_(OperatorQuaternionInvert, KV_QI(Value), KV_QR)                       \
    KV_OP_(OperatorQuaternionSlerp, KV_FI(Interpolation), KV_QI(From), KV_QI(To), KV_QR) \
    KV_OP_(OperatorPointOnLines, KV_FI(ArcLength), KV_VI(A), KV_VI(B), KV_VI(C), KV_VI(D), KV_VR) \
    KV_OP_(OperatorArcCosFloat, KV_FI(A), KV_FR)                                \
    KV_OP_(OperatorArcSinFloat, KV_FI(A), KV_FR)                                \
    KV_OP_(OperatorArcTanFloat, KV_FI(A), KV_FR)                                \
    KV_OP_(OperatorCeilFloat, KV_FI(A), KV_FR)                                  \
    KV_OP_(OperatorCeilVector, KV_VI(A), KV_VR)                                 \
    KV_OP_(OperatorFloorFloat, KV_FI(A), KV_FR)                                 \
    KV_OP_(OperatorFloorVector, KV_VI(A), KV_VR)                                \
    KV_OP_(OperatorModuloFloat, KV_FI(Dividend), KV_FI(Divisor), KV_FR)         \
    KV_OP_(OperatorFracFloat, KV_FI(A), KV_FR)                                  \
    KV_OP_(OperatorFracVector, KV_VI(A), KV_VR)                                 \
    KV_OP_(OperatorReciprocalFloat, KV_FI(A), KV_FR)                            \
    KV_OP_(OperatorReciprocalVector, KV_VI(A), KV_VR)                           \
    KV_OP_(OperatorSignFloat, KV_FI(A), KV_FR)                                  \
    KV_OP_(OperatorSignVector, KV_VI(A), KV_VR)                                 \
    KV_OP_(OperatorStepFloat, KV_FI(A), KV_FI(B), KV_FR)                        \
    KV_OP_(OperatorStepVector, KV_VI(A), KV_VI(B), KV_VR)                       \
    KV_OP_(OperatorTruncateFloat, KV_FI(A), KV_FR)                              \
    KV_OP_(OperatorTruncateVector, KV_VI(A), KV_VR)                             \
    KV_OP_(OperatorDot3, KV_VI(A), KV_VI(B), KV_FR)                             \
    KV_OP_(OperatorModuloVector, KV_VI(Dividend), KV_VI(Divisor), KV_VR)        \
    KV_OP_(OperatorVectorRotate, KV_QI(Quaternion), KV_VI(Vector), KV_VR)

#define KV_DECLARE_ARITHMETIC(Name, ...) KV_PIN_NODE(Name, ::Crc32::HashStringConst(#Name), __VA_ARGS__)
KV_ARITHMETIC_OPERATORS(KV_DECLARE_ARITHMETIC)
#undef KV_DECLARE_ARITHMETIC

// Stated id of OperatorPointOnLines' ArcLength member.
inline constexpr uint32_t kArcLengthPropertyID = 0xF998CCBAu;

void RegisterArithmeticOperatorClasses();
