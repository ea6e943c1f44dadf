#pragma once
// Leaf nodes that yield a value without computing it from other nodes: constants,
// values sampled from a curve over the effect's time, and defaults that pass a
// connected input through or else supply a stored default. The effect runtime
// keeps the per-instance tables they are looked up in, keyed by their id members.

#include "anim/animtrackvalue.h"
#include "engine/logic/operatornode.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class ConstantValue : public Operator {
    KV_REFLECTED_CLASS(ConstantValue)

public:
    static PropertyDescriptor s_properties[2];
    void LoadBinary(BinaryReadStream* stream) override;
    // Copies the base's fields into a given target.
    Object* Clone(Object* destination) const override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t ConstantID = 0;
    uint8_t Private = 1; // bit 0
};

class AnimatedValue : public Operator {
    KV_REFLECTED_CLASS(AnimatedValue)

public:
    static PropertyDescriptor s_properties[5];
    ~AnimatedValue() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t GetTrackID() const { return TrackID; }
    AnimTrackValue* GetAnimTrack() const { return AnimTrack; }
    // Takes ownership; the previous curve is deleted.
    void SetAnimTrack(AnimTrackValue* track);

    AnimTrackValue* AnimTrack = nullptr;
    float TimeOffset = 0.0f;
    float TimeScale = 1.0f;
    uint32_t TrackID = 0xffffffffu;
    bool Loop = false;
};

class DefaultValue : public Operator {
    KV_REFLECTED_CLASS(DefaultValue)

public:
    static PropertyDescriptor s_properties[1];
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;

    uint32_t DefaultID = 0;
};

class ConstantFloatValue : public LogicNode::Node<ConstantFloatValue, ConstantValue> {
    KV_REFLECTED_CLASS_ID(ConstantFloatValue, 0xa4755364u)

public:
    static constexpr ClassID kAliasID = 0xa9df4d8eu;
    static PropertyDescriptor s_properties[2];
    ConstantFloatValue() { LogicNode::OwnPins(this); }
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;
    void LoadTail(BinaryStream* stream) { LogicNode::ReadField(stream, &Value); }
    void CopyTail(ConstantFloatValue* copy) const { copy->Value = Value; }
    KV_NODE_PINS(Result)

    FloatOutput Result;
    float Value = 0.0f;
};

class ConstantIntegerValue : public LogicNode::Node<ConstantIntegerValue, ConstantValue> {
    KV_REFLECTED_CLASS_ID(ConstantIntegerValue, 0xa026aff2u)

public:
    static constexpr ClassID kAliasID = 0xfeb8845du;
    static PropertyDescriptor s_properties[2];
    ConstantIntegerValue() { LogicNode::OwnPins(this); }
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;
    void LoadTail(BinaryStream* stream) { LogicNode::ReadField(stream, &Value); }
    void CopyTail(ConstantIntegerValue* copy) const { copy->Value = Value; }
    KV_NODE_PINS(Result)

    IntegerOutput Result;
    uint32_t Value = 0;
};

class ConstantVectorValue : public LogicNode::Node<ConstantVectorValue, ConstantValue> {
    KV_REFLECTED_CLASS_ID(ConstantVectorValue, 0x649730e3u)

public:
    static constexpr ClassID kAliasID = 0x2445919bu;
    static PropertyDescriptor s_properties[2];
    ConstantVectorValue() { LogicNode::OwnPins(this); }
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;
    void LoadTail(BinaryStream* stream) { LogicNode::ReadField(stream, &Value); }
    void CopyTail(ConstantVectorValue* copy) const { copy->Value = Value; }
    KV_NODE_PINS(Result)

    zefVector4 Value = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    VectorOutput Result;
};

class ConstantQuaternionValue : public LogicNode::Node<ConstantQuaternionValue, ConstantValue> {
    KV_REFLECTED_CLASS_ID(ConstantQuaternionValue, 0x9fc95ad5u)

public:
    static PropertyDescriptor s_properties[2];
    ConstantQuaternionValue() { LogicNode::OwnPins(this); }
    void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const override;
    void LoadTail(BinaryStream* stream) { LogicNode::ReadField(stream, &Value); }
    void CopyTail(ConstantQuaternionValue* copy) const { copy->Value = Value; }
    KV_NODE_PINS(Result)

    zefQuaternion Value = zefQuaternion::Identity();
    QuaternionOutput Result;
};

#define KV_ANIMATED_VALUE(Name, id, Output)                                    \
    class Name : public LogicNode::Node<Name, AnimatedValue> {                 \
        KV_REFLECTED_CLASS_ID(Name, id)                                        \
                                                                               \
    public:                                                                    \
        static PropertyDescriptor s_properties[2];                             \
        Name() { LogicNode::OwnPins(this); }                                   \
        KV_NODE_PINS(Result)                                                   \
        Output Result;                                                         \
    };
KV_ANIMATED_VALUE(AnimatedFloatValue, 0xe6b2abe6u, FloatOutput)
KV_ANIMATED_VALUE(AnimatedIntegerValue, 0x1af56dd2u, IntegerOutput)
KV_ANIMATED_VALUE(AnimatedVectorValue, 0x67631517u, VectorOutput)
KV_ANIMATED_VALUE(AnimatedQuaternionValue, 0x41922a2du, QuaternionOutput)
#undef KV_ANIMATED_VALUE

// Defaults: the input and output pins are stored before the value whatever the
// member order.
#define KV_DEFAULT_VALUE_NODE(Name, id)          \
    class Name : public LogicNode::Node<Name, DefaultValue> {                  \
        KV_REFLECTED_CLASS_ID(Name, id)                                        \
                                                                               \
    public:                                                                    \
        static PropertyDescriptor s_properties[3];                             \
        Name() { LogicNode::OwnPins(this); }                                   \
        void LoadTail(BinaryStream* stream) { LogicNode::ReadField(stream, &Value); } \
        void CopyTail(Name* copy) const { copy->Value = Value; }              \
        KV_NODE_PINS(Input, Result)

KV_DEFAULT_VALUE_NODE(DefaultFloatValue, 0x9609ecddu)
    FloatInput Input;
    FloatOutput Result;
    float Value = 0.0f;
};
KV_DEFAULT_VALUE_NODE(DefaultIntegerValue, 0xceff2662u)
    IntegerInput Input;
    IntegerOutput Result;
    uint32_t Value = 0;
};
KV_DEFAULT_VALUE_NODE(DefaultVectorValue, 0xd6184774u)
    zefVector4 Value = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    VectorInput Input;
    VectorOutput Result;
};
KV_DEFAULT_VALUE_NODE(DefaultQuaternionValue, 0x7794ab39u)
    zefQuaternion Value = zefQuaternion::Identity();
    QuaternionInput Input;
    QuaternionOutput Result;
};
#undef KV_DEFAULT_VALUE_NODE

void RegisterTypedValueClasses();
