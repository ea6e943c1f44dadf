#pragma once
// A diagram: the compiled, linear form of an operator graph. Operations run in
// order over five typed register files (float, integer, vector, quaternion,
// texture); each operand names a register of one file. The game loads, copies,
// resets and destroys diagrams and looks entries up; the effect runtime runs them.

#include "engine/logic/linkable.h"
#include "engine/object/object.h"
#include "kestle/containers/smallarray.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>

class BinaryStream;
class ManagedObject;
class Operator;

struct DiagramParameter {
    KV_VALUE_CLASS(DiagramParameter)

public:
    enum AccessMode : uint32_t { ACCESSMODE_INVALID = 0, ACCESSMODE_READ = 1, ACCESSMODE_WRITE = 2 };
    // Indexes from here up address no register.
    static constexpr uint32_t kFirstNoRegister = 253;
    // An integer operand with this index on a step's first operand: the value is
    // fetched through the id another operand holds.
    static constexpr uint32_t kIndexByID = 254;

    static PropertyDescriptor s_properties[8];
    static void LoadBinary(void* object, BinaryReadStream* stream);
    static void LoadBody(void* object, BinaryStream* stream);
    static void* Clone(const void* source, void* destination);

    uint32_t GetIndex() const { return Bits & 0xFFu; }
    uint32_t GetDataType() const { return (Bits >> 8) & 7u; }
    uint32_t GetAccessMode() const { return (Bits >> 11) & 3u; }
    bool IsArray() const { return ((Bits >> 13) & 1u) != 0; }
    uint32_t GetArraySize() const { return (Bits >> 14) & 63u; }
    bool IsInternal() const { return ((Bits >> 20) & 1u) != 0; }
    void SetIndex(uint32_t v) { Bits = (Bits & ~0xFFu) | (v & 0xFFu); }
    void SetDataType(uint32_t v) { Bits = (Bits & ~(7u << 8)) | ((v & 7u) << 8); }
    void SetAccessMode(uint32_t v) { Bits = (Bits & ~(3u << 11)) | ((v & 3u) << 11); }
    void SetIsArray(bool v) { Bits = (Bits & ~(1u << 13)) | (uint32_t(v) << 13); }
    void SetArraySize(uint32_t v) { Bits = (Bits & ~(63u << 14)) | ((v & 63u) << 14); }
    void SetIsInternal(bool v) { Bits = (Bits & ~(1u << 20)) | (uint32_t(v) << 20); }

    // Index 255, DataType invalid, AccessMode read.
    uint32_t Bits = 0xFFu | (uint32_t(ACCESSMODE_READ) << 11);
    uint32_t PropertyID = 0;
    Linkable* Link = nullptr;
};

struct DiagramOperation {
    KV_VALUE_CLASS(DiagramOperation)

public:
    static PropertyDescriptor s_properties[4];
    static void LoadBinary(void* object, BinaryReadStream* stream);
    static void LoadBody(void* object, BinaryStream* stream);
    static void* Clone(const void* source, void* destination);

    DiagramOperation() { Parameters.SetKeepOrder(true); }
    DiagramOperation(const DiagramOperation&) = delete;
    DiagramOperation& operator=(const DiagramOperation&) = delete;

    // The first parameter bound to the pin, or null.
    const DiagramParameter* FindParameter(const Linkable* pin) const;

    uint32_t OperatorClassID = 0;
    Operator* Op = nullptr; // member "Operator"
    SmallArray<DiagramParameter> Parameters;
    bool IsResult = false;
};

struct DiagramCode {
    KV_VALUE_CLASS(DiagramCode)

public:
    // Stated ids of the members named by their role.
    static constexpr uint32_t kFloatTableID = 0xF83667F6u;
    static constexpr uint32_t kIntegerTableID = 0xB2A59398u;
    static constexpr uint32_t kVectorTableID = 0xAFF85819u;
    static constexpr uint32_t kQuaternionTableID = 0xD2FD5F88u;
    static constexpr uint32_t kTextureTableID = 0x450A31C5u;
    static constexpr uint32_t kFiles = 5;

    static PropertyDescriptor s_properties[11];
    // The body; a record that breaks the register rule (an index 0-252 at or
    // beyond its file's count, an id index beyond the integer table) fails the
    // stream. The code changes only when the whole record was good.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    static void LoadBody(void* object, BinaryStream* stream);
    static void* Clone(const void* source, void* destination);
    static void Detach(void* object);

    DiagramCode();
    ~DiagramCode();
    DiagramCode(const DiagramCode&) = delete;
    DiagramCode& operator=(const DiagramCode&) = delete;

    void Reset();
    void DetachTextures();
    // True when every operand obeys the register rule.
    bool CheckRegisterIndexes() const;
    // The register count of a file by its LinkType (0 for none).
    uint32_t GetRegisterCount(uint32_t linkType) const;
    // Whether an operand of this property carries an id read from the integer table.
    static bool IsIDProperty(uint32_t propertyID);

    uint8_t FloatRegisterCount = 0;
    uint8_t IntegerRegisterCount = 0;
    uint8_t VectorRegisterCount = 0;
    uint8_t QuaternionRegisterCount = 0;
    uint8_t TextureRegisterCount = 0;
    SmallArray<float> FloatTable;
    SmallArray<uint32_t> IntegerTable;
    SmallArray<zefVector4> VectorTable;
    SmallArray<zefQuaternion> QuaternionTable;
    SmallArray<ManagedObject*> TextureTable; // owned texture selectors
    SmallArray<DiagramOperation> Operations;

private:
    bool ReadBody(BinaryStream* stream);
    void DeleteTextures();
    void FreeOperations();
    void Swap(DiagramCode& other);
};

void RegisterDiagramClasses();
