#include "engine/logic/metaoperator.h"

#include "engine/fastload/loadblockallocator.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// A stored count of pointer records: each record takes at least its tag byte.
bool ReadPointerCount(BinaryStream* stream, uint32_t* count) {
    int32_t n = 0;
    if (!stream->ReadValue(n))
        return false;
    if (n < 0 || uint32_t(n) > SmallArray<void>::kMaxElements || uint64_t(n) > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    *count = uint32_t(n);
    return true;
}

// Sizes a pointer array to n nulls: from the stream's load block (not owned)
// when it has one and the member's flags allow it, else from the heap.
template <typename T>
bool SizePointerArray(BinaryStream* stream, SmallArray<T*>* array, uint32_t n, uint32_t propertyFlags) {
    array->Clear();
    if (n == 0)
        return true;
    Engine::LoadBlockAllocator* block = stream->GetLoadBlock();
    if (block && !(propertyFlags & BinaryStream::kNotFromBlockMask)) {
        if (void* memory = block->Allocate(uint32_t(n * sizeof(T*)), alignof(T*))) {
            array->SetStorage(memory, 0, n, false, true);
            return array->ResizeFill(n, nullptr);
        }
    }
    return array->ResizeFill(n, nullptr);
}

template <typename T>
bool ReadPinList(BinaryStream* stream, SmallArray<T*>* list, uint32_t flags) {
    uint32_t n = 0;
    if (!ReadPointerCount(stream, &n))
        return false;
    if (!SizePointerArray(stream, list, n, flags))
        return stream->MarkFailed(), false;
    for (uint32_t i = 0; i < n; ++i)
        if (!stream->ReadObjectPtr(reinterpret_cast<ManagedObject**>(&(*list)[i])))
            return false;
    return true;
}

template <typename T>
void CloneReferenceList(const SmallArray<T*>& source, SmallArray<T*>* copy) {
    copy->Clear();
    if (!copy->ResizeFill(source.GetSize(), nullptr))
        return;
    for (uint32_t i = 0; i < source.GetSize(); ++i)
        Engine::Initializer::RecordReference(reinterpret_cast<void**>(&(*copy)[i]), source[i], false);
}

} // namespace

PropertyDescriptor MetaOperator::s_properties[1] = {
    {MetaOperator::kOperatorsFlags, Crc32::HashStringConst("Operators"), Operator::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(MetaOperator, Operators)), nullptr, nullptr, 0},
};
PropertyDescriptor CustomOperatorDefinition::s_properties[1] = {
    {0x02000001u, Crc32::HashStringConst("Definition"), MetaOperator::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(CustomOperatorDefinition, Definition)), nullptr, nullptr, 0},
};
PropertyDescriptor CustomOperator::s_properties[3] = {
    {CustomOperator::kPinListFlags, Crc32::HashStringConst("Outputs"), LinkableOutput::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(CustomOperator, Outputs)), nullptr, nullptr, 0},
    {CustomOperator::kPinListFlags, Crc32::HashStringConst("Inputs"), LinkableInput::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(CustomOperator, Inputs)), nullptr, nullptr, 0},
    {CustomOperator::kDefinitionFlags, Crc32::HashStringConst("DefinitionInstance"),
     CustomOperatorDefinition::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(CustomOperator, DefinitionInstance)), nullptr, nullptr, 0},
};
PropertyDescriptor OperatorEditInfo::s_properties[2] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("GridX"), 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(OperatorEditInfo, GridX)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("GridY"), 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(OperatorEditInfo, GridY)), nullptr, nullptr, 0},
};

constinit ClassDescriptor MetaOperator::s_classDescriptor =
    Engine::DescribeClass<MetaOperator>("MetaOperator", Operator::kClassID, 0, MetaOperator::s_properties, 1);
constinit ClassDescriptor CustomOperatorDefinition::s_classDescriptor =
    Engine::DescribeClass<CustomOperatorDefinition>("CustomOperatorDefinition", ManagedObject::kClassID, 0,
                                                    CustomOperatorDefinition::s_properties, 1);
constinit ClassDescriptor CustomOperator::s_classDescriptor =
    Engine::DescribeClass<CustomOperator>("CustomOperator", Operator::kClassID, 0, CustomOperator::s_properties, 3);
constinit ClassDescriptor OperatorEditInfo::s_classDescriptor = LogicNode::WithLoader(
    Engine::DescribeValueClass<OperatorEditInfo>("OperatorEditInfo", 0, OperatorEditInfo::s_properties, 2),
    &OperatorEditInfo::LoadBinary);

void MetaOperator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void CustomOperatorDefinition::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void CustomOperator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void OperatorEditInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterOperatorSetClasses() {
    MetaOperator::RegisterClass();
    CustomOperatorDefinition::RegisterClass();
    CustomOperator::RegisterClass();
    OperatorEditInfo::RegisterClass();
}

// MetaOperator

MetaOperator::~MetaOperator() {
    DestroyOperators();
}

void MetaOperator::DestroyOperators() {
    for (uint32_t i = 0; i < Operators.GetSize(); ++i) {
        Operator* op = Operators[i];
        Operators[i] = nullptr;
        DestroyOwnedObject(op);
    }
    Operators.Clear();
}

bool MetaOperator::AddOperator(Operator* op) {
    const uint32_t size = Operators.GetSize();
    return Operators.PushBack(op) != size;
}

void MetaOperator::RemoveOperatorAt(uint32_t index) {
    if (index < Operators.GetSize())
        Operators.Remove(index);
}

void MetaOperator::LoadBinary(BinaryReadStream* readStream) {
    Operator::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint32_t n = 0;
    if (!ReadPointerCount(stream, &n))
        return;
    DestroyOperators();
    if (!SizePointerArray(stream, &Operators, n, kOperatorsFlags)) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        ManagedObject* op = nullptr;
        const bool read = stream->ReadOwnedObject(Operator::GetStaticClassDescriptor(), &op);
        Operators[i] = static_cast<Operator*>(op);
        if (!read)
            return;
    }
}

Object* MetaOperator::Clone(Object* destination) const {
    MetaOperator* copy = LogicNode::CloneTarget(this, destination);
    if (!copy || copy == this)
        return copy;
    ManagedObject::Clone(copy);
    copy->DestroyOperators();
    const uint32_t n = Operators.GetSize();
    if (!copy->Operators.ResizeFill(n, nullptr))
        return copy;
    for (uint32_t i = 0; i < n; ++i)
        copy->Operators[i] = Operators[i] ? static_cast<Operator*>(Operators[i]->Clone(nullptr)) : nullptr;
    return copy;
}

void MetaOperator::Detach() {
    for (uint32_t i = 0; i < Operators.GetSize(); ++i)
        if (Operators[i])
            Operators[i]->Detach();
    ManagedObject::Detach();
}

// CustomOperatorDefinition

void CustomOperatorDefinition::LoadBinary(BinaryReadStream* readStream) {
    ManagedObject::LoadBinary(readStream);
    static_cast<BinaryStream*>(readStream)->ReadObjectAndRegister(&Definition, 0x02000001u);
}

Object* CustomOperatorDefinition::Clone(Object* destination) const {
    CustomOperatorDefinition* copy = LogicNode::CloneTarget(this, destination);
    if (!copy || copy == this)
        return copy;
    ManagedObject::Clone(copy);
    Definition.Clone(&copy->Definition);
    return copy;
}

void CustomOperatorDefinition::Detach() {
    Definition.Detach();
    ManagedObject::Detach();
}

// CustomOperator

CustomOperator::CustomOperator() {
    Outputs.SetKeepOrder(true);
    Inputs.SetKeepOrder(true);
}

CustomOperator::~CustomOperator() {
    if (DefinitionInstance) {
        DestroyOwnedObject(DefinitionInstance);
        DefinitionInstance = nullptr;
    }
}

void CustomOperator::LoadBinary(BinaryReadStream* readStream) {
    Operator::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!ReadPinList(stream, &Outputs, kPinListFlags) || !ReadPinList(stream, &Inputs, kPinListFlags))
        return;
    ManagedObject* definition = nullptr;
    stream->ReadOwnedObject(CustomOperatorDefinition::GetStaticClassDescriptor(), &definition);
    if (DefinitionInstance)
        DestroyOwnedObject(DefinitionInstance);
    DefinitionInstance = static_cast<CustomOperatorDefinition*>(definition);
}

Object* CustomOperator::Clone(Object* destination) const {
    CustomOperator* copy = LogicNode::CloneTarget(this, destination);
    if (!copy || copy == this)
        return copy;
    ManagedObject::Clone(copy);
    // Recorded slots are rewritten to the copied pins when the definition is
    // copied in the same clone context.
    CloneReferenceList(Outputs, &copy->Outputs);
    CloneReferenceList(Inputs, &copy->Inputs);
    if (copy->DefinitionInstance) {
        DestroyOwnedObject(copy->DefinitionInstance);
        copy->DefinitionInstance = nullptr;
    }
    if (DefinitionInstance)
        copy->DefinitionInstance = static_cast<CustomOperatorDefinition*>(DefinitionInstance->Clone(nullptr));
    return copy;
}

void CustomOperator::Detach() {
    if (DefinitionInstance)
        DefinitionInstance->Detach();
    ManagedObject::Detach();
}

// OperatorEditInfo

void OperatorEditInfo::LoadBinary(void* object, BinaryReadStream* stream) {
    int32_t grid[2];
    if (!stream->ReadFixed(grid, sizeof(grid)))
        return;
    auto* info = static_cast<OperatorEditInfo*>(object);
    info->GridX = grid[0];
    info->GridY = grid[1];
}
