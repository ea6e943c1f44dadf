#pragma once
// The binary chunked back-end: the depth-first sequence of values, little-endian
// unless the stream swaps, element names never written. A node is a u32 byte
// count followed by that many bytes; sizes are patched in place when the node
// closes, so the stream is written front to back with short seeks to size fields.
// Reading checks every value against what is left of its node and of the
// stream: a value that does not fit is refused (zero-filled, back-end failed).

#include "engine/serialization/serializerbackend.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>

class SerializationStream;
struct StreamPosition;

class BinarySerializerBackend : public SerializerBackend {
public:
    KESTLE_MEMORY_OPERATORS

    static constexpr uint32_t kMaxNodes = 512;
    static constexpr uint32_t kMaxMarks = 16;

    // A back-end bound to the stream, owning it. Null when memory is short.
    static BinarySerializerBackend* Create(SerializationStream* stream);

    BinarySerializerBackend() = default;
    ~BinarySerializerBackend() override;

    // Deletes an owned bound stream, binds this one and takes its direction.
    void SetStream(SerializationStream* stream, bool owns);
    SerializationStream* GetStream() const { return m_stream; }
    void SetOwnsStream(bool owns) { m_ownsStream = owns ? 1 : 0; }
    uint32_t GetDepth() const { return m_depth; }

    void GetStreamInfo(uint32_t* a, uint32_t* b) override;
    void BeginElement(const char* name) override;
    bool BeginNode(const char* name) override;
    void EndElement(const char* name) override;
    void EndNode(const char* name) override;
    void SkipNode() override;
    bool IsNodeEnd() override;
    int32_t NodeBytesLeft() override;
    uint64_t ReadableBytesLeft() override;
    // Outside nodes, on a stream that cannot tell what it holds: the most bytes
    // one value may take.
    static constexpr uint64_t kUnboundedValueLimit = 64u << 20;
    int32_t SaveMark() override;
    void SeekMark(int32_t index) override;
    int32_t MarkDistance(int32_t index) override;
    bool Reopen(const StreamEntryHeader* header, ObjectID key) override;
    void StreamOp2(StreamDescription* description) override;
    void CloseStream() override;
    void ExchangeMark(int32_t* index) override;
    void RawValues(void* data, uint32_t elementSize, uint32_t count, uint32_t n) override;
    void LString(::LString* value) override;
    void String(::String* value) override;
    void NamedID64(const char* name, uint64_t* value) override;
    void NamedID(const char* name, uint32_t* value) override;
    void CountedText(char** value) override;
    void Bool(bool* value) override;
    void Quaternion(zefQuaternion* value) override;
    void Matrix44(zefMatrix44* value) override;
    void Matrix33(zefMatrix33* value) override;
    void Vector4(zefVector4* value) override;
    void Vector3(zefVector3* value) override;
    void Vector2(zefVector2* value) override;
    void Float(float* value) override;
    void S64(int64_t* value) override;
    void U64(uint64_t* value) override;
    void S32(int32_t* value) override;
    void U32(uint32_t* value) override;
    void S16(int16_t* value) override;
    void U16(uint16_t* value) override;
    void Char(char* value) override;
    void S8(int8_t* value) override;
    void U8(uint8_t* value) override;
    void ObjectIDValue(ObjectID* value) override;

private:
    struct NodeEntry {
        int32_t count;
        StreamPosition* position;
    };

    // Accounts n bytes in the innermost node; reading, false (and failed) when
    // they are not left in it.
    bool Account(uint32_t n);
    void Value(void* value, uint32_t size);
    void Floats(float* values, uint32_t count);
    void FreeMarks();
    // Reads a u32 length and checks that bytes more bytes are left in the node.
    bool ReadLength(uint32_t* length, uint64_t bytesPerUnit, uint32_t extraUnits);

    SerializationStream* m_stream = nullptr;
    uint32_t m_ownsStream = 1;
    NodeEntry m_nodes[kMaxNodes] = {};
    uint16_t m_depth = 0;
    uint16_t m_namesFlag = 0;
    StreamPosition* m_marks[kMaxMarks] = {};
    uint32_t m_markCount = 0;
};
