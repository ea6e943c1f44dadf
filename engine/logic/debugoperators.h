#pragma once
// Sink nodes that watch one value of a graph: a name, display switches, an
// expected range and a run-time Value that is never saved or copied.

#include "engine/logic/operatornode.h"
#include "kestle/containers/string.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class DebugOperator : public Operator {
    KV_REFLECTED_CLASS(DebugOperator)

public:
    static PropertyDescriptor s_properties[7];
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    bool GetDisplaySwitch() const { return DisplaySwitch; }
    // Switching the display off switches its three options off too.
    void SetDisplaySwitch(bool on);

    String DisplayName;
    bool Enable = true;
    bool DisplayFlag = false;
    bool DisplaySwitch = false;
    bool DisplayOption1 = false;
    bool DisplayOption2 = false;
    bool DisplayOption3 = false;
};

class FloatDebugOperator : public LogicNode::Node<FloatDebugOperator, DebugOperator> {
    KV_REFLECTED_CLASS_ID(FloatDebugOperator, 0x2c5703ccu)

public:
    static PropertyDescriptor s_properties[4];
    void LoadTail(BinaryStream* stream);
    void CopyTail(FloatDebugOperator* copy) const;
    KV_NODE_PINS(Input)

    FloatInput Input;
    float MaxValue = 0.0f;
    float MinValue = 0.0f;
    float Value = 0.0f; // written by whoever displays the node
};

class IntegerDebugOperator : public LogicNode::Node<IntegerDebugOperator, DebugOperator> {
    KV_REFLECTED_CLASS_ID(IntegerDebugOperator, 0x60062ca8u)

public:
    static PropertyDescriptor s_properties[4];
    void LoadTail(BinaryStream* stream);
    void CopyTail(IntegerDebugOperator* copy) const;
    KV_NODE_PINS(Input)

    IntegerInput Input;
    uint32_t MaxValue = 0;
    uint32_t MinValue = 0;
    uint32_t Value = 0;
};

class VectorDebugOperator : public LogicNode::Node<VectorDebugOperator, DebugOperator> {
    KV_REFLECTED_CLASS_ID(VectorDebugOperator, 0x8addc9b8u)

public:
    static PropertyDescriptor s_properties[4];
    void LoadTail(BinaryStream* stream);
    void CopyTail(VectorDebugOperator* copy) const;
    KV_NODE_PINS(Input)

    zefVector4 MaxValue = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    zefVector4 MinValue = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    zefVector4 Value = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    VectorInput Input;
};

class QuaternionDebugOperator : public LogicNode::Node<QuaternionDebugOperator, DebugOperator> {
    KV_REFLECTED_CLASS_ID(QuaternionDebugOperator, 0x8844e937u)

public:
    static PropertyDescriptor s_properties[2];
    KV_NODE_PINS(Input)

    zefQuaternion Value = zefQuaternion::Identity();
    QuaternionInput Input;
};

void RegisterDebugOperatorClasses();
