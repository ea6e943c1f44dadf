#pragma once
// A back-end that hands every operation to a list of child back-ends, in list
// order, so one serialization run feeds several outputs. It owns its children.
// With no child it swallows everything; node queries then answer "at the end".

#include "engine/serialization/serializerbackend.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/memallochelper.h"

class FanOutSerializerBackend : public SerializerBackend {
public:
    KESTLE_MEMORY_OPERATORS

    static FanOutSerializerBackend* Create(SerializerBackend* const* backends, uint32_t count);

    FanOutSerializerBackend() = default;
    ~FanOutSerializerBackend() override;

    // The first child gives the direction and format version.
    void AddBackend(SerializerBackend* backend);
    uint32_t GetBackendCount() const { return m_children.GetSize(); }

    void BeginElement(const char* name) override;
    bool BeginNode(const char* name) override;
    void EndElement(const char* name) override;
    void EndNode(const char* name) override;
    void SkipNode() override;
    bool IsNodeEnd() override;
    int32_t NodeBytesLeft() override;
    uint64_t ReadableBytesLeft() override;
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
    template <typename F>
    void Each(F f);

    SmallArray<SerializerBackend*> m_children;
};
