#pragma once
// Operator sets and custom operators. A MetaOperator owns a set of operator
// nodes (effects and material templates embed one as their graph); a
// CustomOperatorDefinition holds a sub-graph in one; a CustomOperator owns a
// private copy of a definition and names the pins of it that serve as its own
// inputs and outputs. None of them is evaluated: evaluation follows pin links.

#include "engine/logic/operatornode.h"
#include "kestle/containers/smallarray.h"

class MetaOperator : public Operator {
    KV_REFLECTED_CLASS(MetaOperator)

public:
    static constexpr uint32_t kOperatorsFlags = 0x0200020Du;
    static PropertyDescriptor s_properties[1];

    MetaOperator() { Operators.SetKeepOrder(true); }
    ~MetaOperator() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    // Takes ownership; false when the array could not grow (the caller keeps it).
    bool AddOperator(Operator* op);
    // Removes without destroying (the order is kept when the keep-order flag is set).
    void RemoveOperatorAt(uint32_t index);
    uint32_t GetOperatorCount() const { return Operators.GetSize(); }
    Operator* GetOperatorAt(uint32_t index) const { return Operators[index]; }
    // Destroys every operator and empties the set.
    void DestroyOperators();

    SmallArray<Operator*> Operators;
};

class CustomOperatorDefinition : public ManagedObject {
    KV_REFLECTED_CLASS(CustomOperatorDefinition)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    MetaOperator Definition;
};

class CustomOperator : public Operator {
    KV_REFLECTED_CLASS(CustomOperator)

public:
    static constexpr uint32_t kPinListFlags = 0x02000001u;
    static constexpr uint32_t kDefinitionFlags = 0x02000281u;
    static PropertyDescriptor s_properties[3];

    CustomOperator();
    ~CustomOperator() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    // Not owned: pins of operators inside DefinitionInstance.
    SmallArray<LinkableOutput*> Outputs;
    SmallArray<LinkableInput*> Inputs;
    CustomOperatorDefinition* DefinitionInstance = nullptr;
};

// An editor record: a grid position. Registered and loadable only.
struct OperatorEditInfo {
    KV_VALUE_CLASS(OperatorEditInfo)

public:
    static PropertyDescriptor s_properties[2];
    static void LoadBinary(void* object, BinaryReadStream* stream);

    int32_t GridX = 0;
    int32_t GridY = 0;
};

void RegisterOperatorSetClasses();
