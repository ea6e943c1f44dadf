#include "engine/logic/diagramcode.h"

#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/logic/operator.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"

#include <cstddef>
#include <new>

namespace {

constexpr uint32_t kDiagramSaved = PropertyDescriptor::kSaved;
constexpr uint32_t kBitFieldUnit32 = 2;

constexpr EnumValue kLinkTypeValues[] = {
    {"LINKTYPE_INVALID", 0, Crc32::HashStringConst("LINKTYPE_INVALID")},
    {"LINKTYPE_FLOAT", 1, Crc32::HashStringConst("LINKTYPE_FLOAT")},
    {"LINKTYPE_INTEGER", 2, Crc32::HashStringConst("LINKTYPE_INTEGER")},
    {"LINKTYPE_VECTOR", 3, Crc32::HashStringConst("LINKTYPE_VECTOR")},
    {"LINKTYPE_QUATERNION", 4, Crc32::HashStringConst("LINKTYPE_QUATERNION")},
    {"LINKTYPE_TEXTURE", 5, Crc32::HashStringConst("LINKTYPE_TEXTURE")},
};
constexpr EnumValue kAccessModeValues[] = {
    {"ACCESSMODE_INVALID", 0, Crc32::HashStringConst("ACCESSMODE_INVALID")},
    {"ACCESSMODE_READ", 1, Crc32::HashStringConst("ACCESSMODE_READ")},
    {"ACCESSMODE_WRITE", 2, Crc32::HashStringConst("ACCESSMODE_WRITE")},
};
constexpr EnumDescriptor kDiagramEnums[] = {
    {kLinkTypeValues, 6, Crc32::HashStringConst("LinkType"), "LinkType"},
    {kAccessModeValues, 3, 0x6D2FF07Cu, "DiagramParameter::AccessMode"},
};

constexpr uint32_t DiagramBitLocation(size_t offset, uint32_t bit) {
    return PropertyDescriptor::MakeLocation(uint32_t(offset)) | (bit << PropertyDescriptor::kLocBitIndexShift);
}

// A value class whose copy, destruction and detach are its own.
template <typename T>
constexpr ClassDescriptor DescribeDiagramClass(const char* name, PropertyDescriptor* properties, uint32_t count,
                                               ClassDescriptor::LoadBinaryFunction load,
                                               ClassDescriptor::CloneFunction clone,
                                               ClassDescriptor::DetachFunction detach) {
    ClassDescriptor d = Engine::DescribeClass<Object>(name, ClassDescriptor::kValueClass, ClassDescriptor::kAbstract,
                                                      properties, count);
    d.classID = T::kClassID;
    d.objectSize = uint32_t(sizeof(T));
    d.alignment = uint32_t(alignof(T));
    d.classFlags = 0;
    d.loadBinary = load;
    d.clone = clone;
    d.destruct = &Engine::DestructInstance<T>;
    d.detach = detach;
    return d;
}

void DetachNothing(void*) {}

// A stored signed count that the bytes left can hold at minimumBytes each and
// that an array can hold.
bool ReadDiagramCount(BinaryStream* stream, uint32_t minimumBytes, uint32_t* count) {
    int32_t n = 0;
    if (!stream->ReadValue(n))
        return false;
    if (n < 0 || uint32_t(n) > SmallArray<void>::kMaxElements ||
        uint64_t(n) * minimumBytes > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    *count = uint32_t(n);
    return true;
}

// Uninitialised room for n elements: from the load block (not owned) when the
// stream has one, else from the heap.
template <typename T>
bool SizeFromBlock(BinaryStream* stream, SmallArray<T>* array, uint32_t n, uint32_t alignment) {
    if (n == 0)
        return true;
    if (Engine::LoadBlockAllocator* block = stream->GetLoadBlock())
        if (void* memory = block->Allocate(uint32_t(n * sizeof(T)), alignment))
            return array->SetStorage(memory, n, n, false, false);
    return array->SetSizeUninit(n);
}

template <typename T>
bool ReadTable(BinaryStream* stream, SmallArray<T>* table, uint32_t storedSize, uint32_t alignment) {
    uint32_t n = 0;
    if (!ReadDiagramCount(stream, storedSize, &n))
        return false;
    if (!SizeFromBlock(stream, table, n, alignment))
        return stream->MarkFailed(), false;
    return n == 0 || stream->ReadFixed(table->GetData(), n * storedSize);
}

// Stored sizes of the records: the least bytes one can take.
constexpr uint32_t kStoredParameterBytes = 4 + 4 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 1;
constexpr uint32_t kStoredOperationBytes = 4 + 4 + 4 + 4 + 1 + 1;

const uint32_t kIDProperties[] = {
    Crc32::HashStringConst("ConstantID"), Crc32::HashStringConst("DefaultID"),
    Crc32::HashStringConst("TrackID"),    Crc32::HashStringConst("BufferID"),
    Crc32::HashStringConst("VelocityID"), Crc32::HashStringConst("CumulativeID"),
};

// Link requests queued for slots inside [begin, begin + bytes) are dropped: the
// memory they name is going away with a refused record.
void DropPendingLinks(BinaryStream* stream, const void* begin, size_t bytes) {
    DataLoader::Context* context = stream->GetLoaderContext();
    if (!context || !begin || !bytes)
        return;
    const auto* low = static_cast<const uint8_t*>(begin);
    const auto* high = low + bytes;
    for (DataLoader::LinkList* list : {&context->loadedLinks, &context->objectLinks}) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list->GetSize(); ++i) {
            const auto* field = reinterpret_cast<const uint8_t*>((*list)[i].field);
            if (field < low || field >= high)
                (*list)[kept++] = (*list)[i];
        }
        list->ForceSize(kept);
    }
}

void DropPendingLinks(BinaryStream* stream, const DiagramCode& code) {
    for (const DiagramOperation& op : code.Operations)
        DropPendingLinks(stream, op.Parameters.GetData(), op.Parameters.GetSize() * sizeof(DiagramParameter));
    DropPendingLinks(stream, code.Operations.GetData(), code.Operations.GetSize() * sizeof(DiagramOperation));
    DropPendingLinks(stream, code.TextureTable.GetData(), code.TextureTable.GetSize() * sizeof(ManagedObject*));
}

} // namespace

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor DiagramParameter::s_properties[8] = {
    {kDiagramSaved, Crc32::HashStringConst("Index"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeU8, 8, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 0), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("DataType"), kDiagramEnums[0].enumID,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 3, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 8), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("AccessMode"), kDiagramEnums[1].enumID,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 2, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 11), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("IsArray"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 13), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("ArraySize"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeU8, 6, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 14), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("IsInternal"), 0,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, kBitFieldUnit32),
     DiagramBitLocation(offsetof(DiagramParameter, Bits), 20), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("PropertyID"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(DiagramParameter, PropertyID)), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("Link"), Linkable::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(DiagramParameter, Link)), nullptr, nullptr, 0},
};

PropertyDescriptor DiagramOperation::s_properties[4] = {
    {kDiagramSaved, Crc32::HashStringConst("OperatorClassID"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(DiagramOperation, OperatorClassID)), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("Operator"), Operator::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(DiagramOperation, Op)), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("Parameters"), DiagramParameter::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeBaseObject),
     PropertyDescriptor::MakeLocation(offsetof(DiagramOperation, Parameters)), nullptr, nullptr, 0},
    {kDiagramSaved, Crc32::HashStringConst("IsResult"), 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(DiagramOperation, IsResult)), nullptr, nullptr, 0},
};

#define KV_DIAGRAM_COUNT(Member)                                                                   \
    {kDiagramSaved, Crc32::HashStringConst(#Member), 0, PropertyDescriptor::MakeTypeWord(kTypeU8),         \
     PropertyDescriptor::MakeLocation(offsetof(DiagramCode, Member)), nullptr, nullptr, 0},
#define KV_DIAGRAM_TABLE(Member, id, element, cls)                                                 \
    {kDiagramSaved, id, cls, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, element),                   \
     PropertyDescriptor::MakeLocation(offsetof(DiagramCode, Member)), nullptr, nullptr, 0},
PropertyDescriptor DiagramCode::s_properties[11] = {
    KV_DIAGRAM_COUNT(FloatRegisterCount) KV_DIAGRAM_COUNT(IntegerRegisterCount) KV_DIAGRAM_COUNT(VectorRegisterCount)
    KV_DIAGRAM_COUNT(QuaternionRegisterCount) KV_DIAGRAM_COUNT(TextureRegisterCount)
    KV_DIAGRAM_TABLE(FloatTable, kFloatTableID, kTypeFloat, 0)
    KV_DIAGRAM_TABLE(IntegerTable, kIntegerTableID, kTypeU32, 0)
    KV_DIAGRAM_TABLE(VectorTable, kVectorTableID, kTypeVector4, 0)
    KV_DIAGRAM_TABLE(QuaternionTable, kQuaternionTableID, kTypeQuaternion, 0)
    KV_DIAGRAM_TABLE(TextureTable, kTextureTableID, kTypeObjectPtr, 0)
    KV_DIAGRAM_TABLE(Operations, Crc32::HashStringConst("Operations"), kTypeBaseObject, DiagramOperation::kClassID)
};
#undef KV_DIAGRAM_COUNT
#undef KV_DIAGRAM_TABLE

constinit ClassDescriptor DiagramParameter::s_classDescriptor = DescribeDiagramClass<DiagramParameter>(
    "DiagramParameter", DiagramParameter::s_properties, 8, &DiagramParameter::LoadBinary, &DiagramParameter::Clone,
    &DetachNothing);
constinit ClassDescriptor DiagramOperation::s_classDescriptor = DescribeDiagramClass<DiagramOperation>(
    "DiagramOperation", DiagramOperation::s_properties, 4, &DiagramOperation::LoadBinary, &DiagramOperation::Clone,
    &DetachNothing);
constinit ClassDescriptor DiagramCode::s_classDescriptor = DescribeDiagramClass<DiagramCode>(
    "DiagramCode", DiagramCode::s_properties, 11, &DiagramCode::LoadBinary, &DiagramCode::Clone, &DiagramCode::Detach);

void DiagramParameter::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DiagramOperation::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void DiagramCode::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterDiagramClasses() {
    ClassManager::RegisterEnum(&kDiagramEnums[0], true);
    ClassManager::RegisterEnum(&kDiagramEnums[1], true);
    DiagramParameter::RegisterClass();
    DiagramOperation::RegisterClass();
    DiagramCode::RegisterClass();
}

// DiagramParameter

void DiagramParameter::LoadBody(void* object, BinaryStream* stream) { LoadBinary(object, stream); }

void DiagramParameter::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint8_t index = 0, isArray = 0, arraySize = 0, isInternal = 0;
    int32_t dataType = 0, accessMode = 0;
    uint32_t propertyID = 0;
    if (!stream->ReadValue(index) || !stream->ReadValue(dataType) || !stream->ReadValue(accessMode) ||
        !stream->ReadValue(isArray) || !stream->ReadValue(arraySize) || !stream->ReadValue(isInternal) ||
        !stream->ReadValue(propertyID))
        return;
    auto* p = static_cast<DiagramParameter*>(object);
    p->SetIndex(index);
    p->SetDataType(uint32_t(dataType));
    p->SetAccessMode(uint32_t(accessMode));
    p->SetIsArray(isArray & 1);
    p->SetArraySize(arraySize);
    p->SetIsInternal(isInternal & 1);
    p->PropertyID = propertyID;
    // A link by id not yet loaded is queued for this very slot.
    stream->ReadObjectPtr(reinterpret_cast<ManagedObject**>(&p->Link));
}

void* DiagramParameter::Clone(const void* sourceMemory, void* destination) {
    const auto* source = static_cast<const DiagramParameter*>(sourceMemory);
    auto* copy = static_cast<DiagramParameter*>(destination);
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(DiagramParameter), alignof(DiagramParameter));
        if (!memory)
            return nullptr;
        copy = new (memory) DiagramParameter();
    }
    Engine::Initializer::RecordPointer(source, copy);
    copy->SetIndex(source->GetIndex());
    copy->SetDataType(source->GetDataType());
    copy->SetAccessMode(source->GetAccessMode());
    copy->SetIsArray(source->IsArray());
    copy->SetArraySize(source->GetArraySize());
    copy->SetIsInternal(source->IsInternal());
    copy->PropertyID = source->PropertyID;
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->Link), source->Link, false);
    return copy;
}

// DiagramOperation

void DiagramOperation::LoadBody(void* object, BinaryStream* stream) { LoadBinary(object, stream); }

const DiagramParameter* DiagramOperation::FindParameter(const Linkable* pin) const {
    for (const DiagramParameter& p : Parameters)
        if (p.Link == pin)
            return &p;
    return nullptr;
}

void DiagramOperation::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    auto* op = static_cast<DiagramOperation*>(object);
    uint32_t classID = 0;
    uint32_t n = 0;
    if (!stream->ReadValue(classID) || !ReadDiagramCount(stream, kStoredParameterBytes, &n))
        return;
    op->Parameters.Clear();
    if (!SizeFromBlock(stream, &op->Parameters, n, 4)) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        new (&op->Parameters[i]) DiagramParameter();
    op->OperatorClassID = classID;
    for (uint32_t i = 0; i < n; ++i)
        if (!stream->ReadTypedObject(&DiagramParameter::LoadBody, &op->Parameters[i]))
            return;
    uint8_t isResult = 0;
    if (!stream->ReadValue(isResult))
        return;
    op->IsResult = (isResult & 1) != 0;
    stream->ReadReference(reinterpret_cast<ManagedObject**>(&op->Op));
}

void* DiagramOperation::Clone(const void* sourceMemory, void* destination) {
    const auto* source = static_cast<const DiagramOperation*>(sourceMemory);
    auto* copy = static_cast<DiagramOperation*>(destination);
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(DiagramOperation), alignof(DiagramOperation));
        if (!memory)
            return nullptr;
        copy = new (memory) DiagramOperation();
    }
    if (copy == source)
        return copy;
    Engine::Initializer::RecordPointer(source, copy);
    copy->OperatorClassID = source->OperatorClassID;
    const uint32_t n = source->Parameters.GetSize();
    copy->Parameters.Clear();
    if (copy->Parameters.ResizeCopyConstruct(n, DiagramParameter()))
        for (uint32_t i = 0; i < n; ++i)
            DiagramParameter::Clone(&source->Parameters[i], &copy->Parameters[i]);
    copy->IsResult = source->IsResult;
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->Op), source->Op, false);
    return copy;
}

// DiagramCode

DiagramCode::DiagramCode() {
    FloatTable.SetKeepOrder(true);
    IntegerTable.SetKeepOrder(true);
    VectorTable.SetKeepOrder(true);
    QuaternionTable.SetKeepOrder(true);
    TextureTable.SetKeepOrder(true);
    Operations.SetKeepOrder(true);
    Reset();
}

DiagramCode::~DiagramCode() {
    DeleteTextures();
    FreeOperations();
}

void DiagramCode::FreeOperations() {
    for (DiagramOperation& op : Operations)
        op.~DiagramOperation();
    Operations.ForceSize(0);
}

void DiagramCode::DeleteTextures() {
    for (ManagedObject*& selector : TextureTable) {
        DestroyOwnedObject(selector);
        selector = nullptr;
    }
}

void DiagramCode::Reset() {
    FreeOperations();
    FloatTable.ForceSize(0);
    IntegerTable.ForceSize(0);
    VectorTable.ForceSize(0);
    QuaternionTable.ForceSize(0);
    HandleManager* handles = HandleManager::Get();
    if (handles)
        handles->Lock();
    DetachTextures();
    DeleteTextures();
    if (handles)
        handles->Unlock();
    TextureTable.Clear();
    FloatRegisterCount = IntegerRegisterCount = VectorRegisterCount = QuaternionRegisterCount = TextureRegisterCount = 0;
}

void DiagramCode::DetachTextures() {
    for (ManagedObject* selector : TextureTable)
        if (selector)
            selector->Detach();
}

void DiagramCode::Detach(void* object) { static_cast<DiagramCode*>(object)->DetachTextures(); }

uint32_t DiagramCode::GetRegisterCount(uint32_t linkType) const {
    switch (linkType) {
    case LINKTYPE_FLOAT:
        return FloatRegisterCount;
    case LINKTYPE_INTEGER:
        return IntegerRegisterCount;
    case LINKTYPE_VECTOR:
        return VectorRegisterCount;
    case LINKTYPE_QUATERNION:
        return QuaternionRegisterCount;
    case LINKTYPE_TEXTURE:
        return TextureRegisterCount;
    default:
        return 0;
    }
}

bool DiagramCode::IsIDProperty(uint32_t propertyID) {
    for (uint32_t id : kIDProperties)
        if (id == propertyID)
            return true;
    return false;
}

bool DiagramCode::CheckRegisterIndexes() const {
    for (const DiagramOperation& op : Operations) {
        for (const DiagramParameter& p : op.Parameters) {
            const uint32_t index = p.GetIndex();
            if (index >= DiagramParameter::kFirstNoRegister)
                continue;
            const bool fromTable = p.GetDataType() == LINKTYPE_INTEGER && IsIDProperty(p.PropertyID);
            const uint32_t limit = fromTable ? IntegerTable.GetSize() : GetRegisterCount(p.GetDataType());
            if (index >= limit)
                return false;
        }
    }
    return true;
}

void DiagramCode::Swap(DiagramCode& other) {
    auto swap8 = [](uint8_t& a, uint8_t& b) {
        const uint8_t t = a;
        a = b;
        b = t;
    };
    swap8(FloatRegisterCount, other.FloatRegisterCount);
    swap8(IntegerRegisterCount, other.IntegerRegisterCount);
    swap8(VectorRegisterCount, other.VectorRegisterCount);
    swap8(QuaternionRegisterCount, other.QuaternionRegisterCount);
    swap8(TextureRegisterCount, other.TextureRegisterCount);
    FloatTable.Swap(other.FloatTable);
    IntegerTable.Swap(other.IntegerTable);
    VectorTable.Swap(other.VectorTable);
    QuaternionTable.Swap(other.QuaternionTable);
    TextureTable.Swap(other.TextureTable);
    Operations.Swap(other.Operations);
}

void DiagramCode::LoadBody(void* object, BinaryStream* stream) { LoadBinary(object, stream); }

void DiagramCode::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    auto* code = static_cast<DiagramCode*>(object);
    // Read aside: the code changes only when the whole record is good.
    DiagramCode loaded;
    if (!loaded.ReadBody(stream) || !loaded.CheckRegisterIndexes()) {
        // Stored indexes come from archives: an operand beyond its file would
        // read or write outside the registers.
        stream->MarkFailed();
        DropPendingLinks(stream, loaded);
        return;
    }
    code->Reset();
    code->Swap(loaded);
}

bool DiagramCode::ReadBody(BinaryStream* stream) {
    uint32_t n = 0;
    if (!ReadDiagramCount(stream, kStoredOperationBytes, &n))
        return false;
    if (!SizeFromBlock(stream, &Operations, n, 8))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        new (&Operations[i]) DiagramOperation();
    for (uint32_t i = 0; i < n; ++i)
        if (!stream->ReadTypedObject(&DiagramOperation::LoadBody, &Operations[i]))
            return false;
    if (!ReadTable(stream, &FloatTable, 4, 4) || !ReadTable(stream, &IntegerTable, 4, 4) ||
        !ReadTable(stream, &VectorTable, 16, 16) || !ReadTable(stream, &QuaternionTable, 16, 16))
        return false;
    if (!ReadDiagramCount(stream, 1, &n))
        return false;
    if (n && !TextureTable.ResizeFill(n, nullptr))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (!stream->ReadOwnedObject(ManagedObject::GetStaticClassDescriptor(), &TextureTable[i]))
            return false;
    uint8_t counts[kFiles];
    if (!stream->ReadFixed(counts, kFiles))
        return false;
    FloatRegisterCount = counts[0];
    IntegerRegisterCount = counts[1];
    VectorRegisterCount = counts[2];
    QuaternionRegisterCount = counts[3];
    TextureRegisterCount = counts[4];
    return !stream->Failed();
}

void* DiagramCode::Clone(const void* sourceMemory, void* destination) {
    const auto* source = static_cast<const DiagramCode*>(sourceMemory);
    auto* copy = static_cast<DiagramCode*>(destination);
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(DiagramCode), alignof(DiagramCode));
        if (!memory)
            return nullptr;
        copy = new (memory) DiagramCode();
    }
    if (copy == source)
        return copy;
    copy->FreeOperations();
    const uint32_t n = source->Operations.GetSize();
    if (copy->Operations.SetSizeUninit(n)) {
        for (uint32_t i = 0; i < n; ++i) {
            new (&copy->Operations[i]) DiagramOperation();
            DiagramOperation::Clone(&source->Operations[i], &copy->Operations[i]);
        }
    }
    copy->FloatTable.CopyFrom(source->FloatTable);
    copy->IntegerTable.CopyFrom(source->IntegerTable);
    copy->VectorTable.CopyFrom(source->VectorTable);
    copy->QuaternionTable.CopyFrom(source->QuaternionTable);
    copy->DeleteTextures();
    const uint32_t textures = source->TextureTable.GetSize();
    copy->TextureTable.Clear();
    if (copy->TextureTable.ResizeFill(textures, nullptr))
        for (uint32_t i = 0; i < textures; ++i)
            if (ManagedObject* selector = source->TextureTable[i])
                copy->TextureTable[i] = static_cast<ManagedObject*>(selector->Clone(nullptr));
    copy->FloatRegisterCount = source->FloatRegisterCount;
    copy->IntegerRegisterCount = source->IntegerRegisterCount;
    copy->VectorRegisterCount = source->VectorRegisterCount;
    copy->QuaternionRegisterCount = source->QuaternionRegisterCount;
    copy->TextureRegisterCount = source->TextureRegisterCount;
    return copy;
}
