#pragma once
// The interface through which the tagged serializer turns its tree of named
// elements into bytes and back. A back-end works in one direction, given by its
// reading flag; every exchange operation takes the value's address: writing reads
// it, reading stores into it. Operations keep the table order of the interface.

#include <cstdint>

class LString;
class String;
struct StreamDescription;
struct StreamEntryHeader;
struct zefMatrix33;
struct zefMatrix44;
struct zefQuaternion;
struct zefVector2;
struct zefVector3;
struct zefVector4;

using ObjectID = uint32_t;

class SerializerBackend {
public:
    // The format version written by this system.
    static constexpr uint16_t kFormatVersion = 16;
    // Answer of SaveMark and ExchangeMark when no mark could be had.
    static constexpr int32_t kNoMark = -1;

    SerializerBackend() = default;
    SerializerBackend(const SerializerBackend&) = delete;
    SerializerBackend& operator=(const SerializerBackend&) = delete;
    virtual ~SerializerBackend() = default;

    virtual void GetStreamInfo(uint32_t* a, uint32_t* b) {
        *a = 0;
        *b = 0;
    }
    virtual void BeginElement(const char* name) = 0;
    // False when the node cannot be opened (nesting too deep or stream failed);
    // the caller stops exchanging.
    virtual bool BeginNode(const char* name) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void EndNode(const char* name) = 0;
    virtual void SkipNode() = 0;
    virtual bool IsNodeEnd() = 0;
    virtual int32_t NodeBytesLeft() = 0;
    // kNoMark when no further mark can be held.
    virtual int32_t SaveMark() = 0;
    virtual void SeekMark(int32_t index) = 0;
    virtual int32_t MarkDistance(int32_t index) = 0;
    virtual bool Reopen(const StreamEntryHeader* header, ObjectID key) = 0;
    virtual void StreamOp2(StreamDescription* description) = 0;
    virtual void CloseStream() = 0;
    virtual void ExchangeMark(int32_t* index) = 0;
    virtual void RawValues(void* data, uint32_t elementSize, uint32_t count, uint32_t n) = 0;
    virtual void LString(::LString* value) = 0;
    virtual void String(::String* value) = 0;
    virtual void NamedID64(const char* name, uint64_t* value) = 0;
    virtual void NamedID(const char* name, uint32_t* value) = 0;
    // An owned heap text (null when empty); reading replaces *value, freeing the old one.
    virtual void CountedText(char** value) = 0;
    virtual void Bool(bool* value) = 0;
    virtual void Quaternion(zefQuaternion* value) = 0;
    virtual void Matrix44(zefMatrix44* value) = 0;
    virtual void Matrix33(zefMatrix33* value) = 0;
    virtual void Vector4(zefVector4* value) = 0;
    virtual void Vector3(zefVector3* value) = 0;
    virtual void Vector2(zefVector2* value) = 0;
    virtual void Float(float* value) = 0;
    virtual void S64(int64_t* value) = 0;
    virtual void U64(uint64_t* value) = 0;
    virtual void S32(int32_t* value) = 0;
    virtual void U32(uint32_t* value) = 0;
    virtual void S16(int16_t* value) = 0;
    virtual void U16(uint16_t* value) = 0;
    virtual void Char(char* value) = 0;
    virtual void S8(int8_t* value) = 0;
    virtual void U8(uint8_t* value) = 0;
    virtual void ObjectIDValue(ObjectID* value) = 0;
    // Reading: the most bytes a value may still take (the innermost node's rest,
    // else what the stream holds, else a fixed limit). A length or count read from
    // the stream is checked against it before anything is allocated for it.
    virtual uint64_t ReadableBytesLeft() { return ~uint64_t(0); }

    bool IsReading() const { return m_reading != 0; }
    uint16_t GetFormatVersion() const { return m_formatVersion; }
    void SetFormatVersion(uint16_t version) { m_formatVersion = version; }
    // Set when the back-end refused an operation or its stream failed; a
    // serializer that sees it stops and reports failure.
    bool HasFailed() const { return m_failed != 0; }
    void SetFailed() { m_failed = 1; }

protected:
    uint8_t m_reading = 0;
    uint8_t m_failed = 0;
    uint16_t m_formatVersion = kFormatVersion;
};
