#pragma once
// Nodes whose output depends on earlier frames: value buffers (sample and hold),
// velocities (change over the frame time) and cumulative buffers (sums kept
// between two bounds). Their per-frame state lives in the effect instance,
// keyed by the node's id member.

#include "engine/logic/operatornode.h"

class ValueBuffer : public Operator {
    KV_REFLECTED_CLASS(ValueBuffer)

public:
    static PropertyDescriptor s_properties[3];
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t BufferID = 0;
    float Delay = 0.0f;
    float Interval = 0.0f;
};

class ValueVelocity : public Operator {
    KV_REFLECTED_CLASS(ValueVelocity)

public:
    static PropertyDescriptor s_properties[1];
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t VelocityID = 0;
};

class CumulativeBuffer : public Operator {
    KV_REFLECTED_CLASS(CumulativeBuffer)

public:
    enum FXCumulativeUpdateMode : uint32_t { TimeBased = 0, FrameBased = 1 };
    enum FXCumulativeResetMode : uint32_t { ResetToMin = 0, ResetToMax = 1 };

    static PropertyDescriptor s_properties[4];
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t CumulativeID = 0;
    uint32_t CumulativeMode = FrameBased;
    float AccumulationPeriod = 0.0f;
    uint32_t ResetMode = ResetToMax;
};

#define KV_TWO_PIN_NODE(Name, id, Base, InputT, OutputT, OutputName)  \
    class Name : public LogicNode::Node<Name, Base> {                  \
        KV_REFLECTED_CLASS_ID(Name, id)                                \
                                                                       \
    public:                                                            \
        static PropertyDescriptor s_properties[2];                     \
        Name() { LogicNode::OwnPins(this); }                           \
        KV_NODE_PINS(Input, OutputName)                                \
        InputT Input;                                                  \
        OutputT OutputName;                                            \
    };
KV_TWO_PIN_NODE(FloatBuffer, 0x9e29c8b1u, ValueBuffer, FloatInput, FloatOutput, Output)
KV_TWO_PIN_NODE(IntegerBuffer, 0xd1f05b45u, ValueBuffer, IntegerInput, IntegerOutput, Output)
KV_TWO_PIN_NODE(VectorBuffer, 0xeb870921u, ValueBuffer, VectorInput, VectorOutput, Output)
KV_TWO_PIN_NODE(QuaternionBuffer, 0xa8e92c14u, ValueBuffer, QuaternionInput, QuaternionOutput, Output)
KV_TWO_PIN_NODE(FloatVelocity, 0x4d8edd82u, ValueVelocity, FloatInput, FloatOutput, Velocity)
KV_TWO_PIN_NODE(IntegerVelocity, 0x5458741cu, ValueVelocity, IntegerInput, IntegerOutput, Velocity)
KV_TWO_PIN_NODE(VectorVelocity, 0xd0acd010u, ValueVelocity, VectorInput, VectorOutput, Velocity)
KV_TWO_PIN_NODE(QuaternionVelocity, 0x3999858fu, ValueVelocity, QuaternionInput, VectorOutput, Velocity)
#undef KV_TWO_PIN_NODE

#define KV_CUMULATIVE_NODE(Name, id, InputT, OutputT, Max, Min, In)     \
    class Name : public LogicNode::Node<Name, CumulativeBuffer> {        \
        KV_REFLECTED_CLASS_ID(Name, id)                                  \
                                                                         \
    public:                                                              \
        static PropertyDescriptor s_properties[6];                       \
        Name() { LogicNode::OwnPins(this); }                             \
        KV_NODE_PINS(Max, Min, In, Result, ForceReset, ResetSignal)      \
        InputT Max;                                                      \
        InputT Min;                                                      \
        InputT In;                                                       \
        OutputT Result;                                                  \
        IntegerInput ForceReset;                                         \
        IntegerOutput ResetSignal;                                       \
    };
KV_CUMULATIVE_NODE(FloatCumulativeBuffer, 0xa1a81821u, FloatInput, FloatOutput, MaxFloat, MinFloat, InputFloat)
KV_CUMULATIVE_NODE(IntegerCumulativeBuffer, 0xe006229eu, IntegerInput, IntegerOutput, MaxInt, MinInt, InputInt)
KV_CUMULATIVE_NODE(VectorCumulativeBuffer, 0xce288df1u, VectorInput, VectorOutput, MaxVector, MinVector, InputVector)
#undef KV_CUMULATIVE_NODE

void RegisterBufferOperatorClasses();
