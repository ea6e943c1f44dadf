#pragma once
// Base of operator nodes: a managed object that owns one optional auxiliary
// object (never loaded or copied, deleted with the operator). Nodes hold data
// only; the effect runtime evaluates them.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Operator : public ManagedObject {
    KV_REFLECTED_CLASS_ID(Operator, 0x2ed0c5d7u)

public:
    // Stored data may name the class by this id as well.
    static constexpr ClassID kAliasID = 0x813a346cu;

    Operator() = default;
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;
    ~Operator() override;

    void LoadBinary(BinaryReadStream*) override {}

    // The location of the auxiliary-object pointer.
    virtual Object** GetAuxiliarySlot() { return &m_auxiliary; }
    virtual Operator* GetOperator() { return this; }
    // Appends the ids of the members the effect runtime copies into its
    // per-instance tables.
    virtual void CollectRuntimePropertyIDs(SmallArray<uint32_t>* ids) const { (void)ids; }

    // Null for a null operator.
    static Object** GetAuxiliarySlot(Operator* op) { return op ? op->GetAuxiliarySlot() : nullptr; }

private:
    Object* m_auxiliary = nullptr;
};

// Runs the object's destructor and returns its memory to the allocator that owns
// it, without detaching (the owner detached it before). Null does nothing.
void DestroyOwnedObject(Object* object);

void RegisterOperatorClass();
