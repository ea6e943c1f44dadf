#pragma once
// The connection points of operator nodes. A node embeds its pins by value; an
// input names the output it is connected to (Source), an output names the node
// that owns it (Owner). Nothing counts the inputs connected to an output.

#include "engine/object/object.h"

#include <cstdint>

class Operator;

// Value type codes of pins and diagram registers.
enum LinkType : uint32_t {
    LINKTYPE_INVALID = 0,
    LINKTYPE_FLOAT = 1,
    LINKTYPE_INTEGER = 2,
    LINKTYPE_VECTOR = 3,
    LINKTYPE_QUATERNION = 4,
    LINKTYPE_TEXTURE = 5,
};

class Linkable : public Object {
    KV_REFLECTED_CLASS_ID(Linkable, 0xe57b17dfu)

public:
    void LoadBinary(BinaryReadStream*) override {}
    // Records the pair so references to this pin move to the copy; copies nothing.
    Object* Clone(Object* destination) const override;
    virtual void Unused() {}
    virtual uint32_t GetValueType() const { return LINKTYPE_INVALID; }

protected:
    // The target, or a fresh pin of this pin's class.
    Object* CloneTarget(Object* destination) const;
};

class LinkableOutput : public Linkable {
    KV_REFLECTED_CLASS_ID(LinkableOutput, 0xe9cdc116u)

public:
    // Owner is set by the node that embeds the output, never copied.
    Object* Clone(Object* destination) const override;
    Operator* GetOwner() const { return Owner; }
    void SetOwner(Operator* owner) { Owner = owner; }

    Operator* Owner = nullptr;
    uint32_t Extra = 0;
};

class LinkableInput : public Linkable {
    KV_REFLECTED_CLASS_ID(LinkableInput, 0xa42f1a65u)
};

#define KV_LOGIC_OUTPUT(Name, id, type)                                   \
    class Name : public LinkableOutput {                                  \
        KV_REFLECTED_CLASS_ID(Name, id)                                   \
                                                                          \
    public:                                                               \
        static constexpr uint32_t kValueType = type;                      \
        uint32_t GetValueType() const override { return kValueType; }     \
    };

KV_LOGIC_OUTPUT(FloatOutput, 0x63ad2cddu, LINKTYPE_FLOAT)
KV_LOGIC_OUTPUT(IntegerOutput, 0x2c74bf29u, LINKTYPE_INTEGER)
KV_LOGIC_OUTPUT(VectorOutput, 0x1603ed4du, LINKTYPE_VECTOR)
KV_LOGIC_OUTPUT(QuaternionOutput, 0x556dc878u, LINKTYPE_QUATERNION)
#undef KV_LOGIC_OUTPUT

// Typed inputs: Source is loaded as an object pointer (inline, by id, or null)
// and copied through the clone context, so a copied link ends at the copied
// output when both were copied together.
#define KV_LOGIC_INPUT(Name, Output, id, type)                            \
    class Name : public LinkableInput {                                   \
        KV_REFLECTED_CLASS_ID(Name, id)                                   \
                                                                          \
    public:                                                               \
        using OutputType = Output;                                        \
        static constexpr uint32_t kValueType = type;                      \
        void LoadBinary(BinaryReadStream* stream) override;               \
        Object* Clone(Object* destination) const override;                \
        uint32_t GetValueType() const override { return kValueType; }     \
        Output* Source = nullptr;                                         \
    };

KV_LOGIC_INPUT(FloatInput, FloatOutput, 0xa10b3d7eu, LINKTYPE_FLOAT)
KV_LOGIC_INPUT(IntegerInput, IntegerOutput, 0xa76a9bddu, LINKTYPE_INTEGER)
KV_LOGIC_INPUT(VectorInput, VectorOutput, 0x656931bcu, LINKTYPE_VECTOR)
KV_LOGIC_INPUT(QuaternionInput, QuaternionOutput, 0x62a56ed4u, LINKTYPE_QUATERNION)
#undef KV_LOGIC_INPUT

void RegisterLinkableClasses();
