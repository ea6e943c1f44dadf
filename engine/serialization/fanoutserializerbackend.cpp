#include "engine/serialization/fanoutserializerbackend.h"

FanOutSerializerBackend* FanOutSerializerBackend::Create(SerializerBackend* const* backends, uint32_t count) {
    auto* fanOut = new FanOutSerializerBackend();
    if (!fanOut)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        fanOut->AddBackend(backends[i]);
    return fanOut;
}

FanOutSerializerBackend::~FanOutSerializerBackend() {
    for (SerializerBackend* child : m_children)
        delete child;
}

void FanOutSerializerBackend::AddBackend(SerializerBackend* backend) {
    if (!backend)
        return;
    if (m_children.IsEmpty()) {
        m_reading = backend->IsReading() ? 1 : 0;
        m_formatVersion = backend->GetFormatVersion();
    }
    const uint32_t before = m_children.GetSize();
    if (m_children.PushBack(backend) == before) {
        // A child that cannot be listed would never be destroyed.
        delete backend;
        SetFailed();
    }
}

template <typename F>
void FanOutSerializerBackend::Each(F f) {
    for (SerializerBackend* child : m_children) {
        // The serializer sets the format version on the fan-out; children follow it.
        child->SetFormatVersion(m_formatVersion);
        f(child);
        if (child->HasFailed())
            SetFailed();
    }
}

void FanOutSerializerBackend::BeginElement(const char* name) { Each([&](SerializerBackend* b) { b->BeginElement(name); }); }
bool FanOutSerializerBackend::BeginNode(const char* name) {
    bool all = true;
    Each([&](SerializerBackend* b) { all = b->BeginNode(name) && all; });
    return all;
}
void FanOutSerializerBackend::EndElement(const char* name) { Each([&](SerializerBackend* b) { b->EndElement(name); }); }
void FanOutSerializerBackend::EndNode(const char* name) { Each([&](SerializerBackend* b) { b->EndNode(name); }); }
void FanOutSerializerBackend::SkipNode() { Each([&](SerializerBackend* b) { b->SkipNode(); }); }

bool FanOutSerializerBackend::IsNodeEnd() { return m_children.IsEmpty() || m_children[0]->IsNodeEnd(); }
int32_t FanOutSerializerBackend::NodeBytesLeft() { return m_children.IsEmpty() ? 0 : m_children[0]->NodeBytesLeft(); }

uint64_t FanOutSerializerBackend::ReadableBytesLeft() {
    return m_children.IsEmpty() ? 0 : m_children[0]->ReadableBytesLeft();
}

int32_t FanOutSerializerBackend::SaveMark() {
    for (SerializerBackend* child : m_children)
        if (const int32_t mark = child->SaveMark())
            return mark;
    return 0;
}

void FanOutSerializerBackend::SeekMark(int32_t index) { Each([&](SerializerBackend* b) { b->SeekMark(index); }); }

int32_t FanOutSerializerBackend::MarkDistance(int32_t index) {
    for (SerializerBackend* child : m_children)
        if (const int32_t distance = child->MarkDistance(index))
            return distance;
    return 0;
}

bool FanOutSerializerBackend::Reopen(const StreamEntryHeader* header, ObjectID key) {
    for (SerializerBackend* child : m_children)
        if (!child->Reopen(header, key))
            return false;
    return true;
}

void FanOutSerializerBackend::StreamOp2(StreamDescription* description) { Each([&](SerializerBackend* b) { b->StreamOp2(description); }); }
void FanOutSerializerBackend::CloseStream() { Each([&](SerializerBackend* b) { b->CloseStream(); }); }
void FanOutSerializerBackend::ExchangeMark(int32_t* index) { Each([&](SerializerBackend* b) { b->ExchangeMark(index); }); }
void FanOutSerializerBackend::RawValues(void* data, uint32_t elementSize, uint32_t count, uint32_t n) {
    Each([&](SerializerBackend* b) { b->RawValues(data, elementSize, count, n); });
}
void FanOutSerializerBackend::LString(::LString* value) { Each([&](SerializerBackend* b) { b->LString(value); }); }
void FanOutSerializerBackend::String(::String* value) { Each([&](SerializerBackend* b) { b->String(value); }); }
void FanOutSerializerBackend::NamedID64(const char* name, uint64_t* value) { Each([&](SerializerBackend* b) { b->NamedID64(name, value); }); }
void FanOutSerializerBackend::NamedID(const char* name, uint32_t* value) { Each([&](SerializerBackend* b) { b->NamedID(name, value); }); }
void FanOutSerializerBackend::CountedText(char** value) { Each([&](SerializerBackend* b) { b->CountedText(value); }); }
void FanOutSerializerBackend::Bool(bool* value) { Each([&](SerializerBackend* b) { b->Bool(value); }); }
void FanOutSerializerBackend::Quaternion(zefQuaternion* value) { Each([&](SerializerBackend* b) { b->Quaternion(value); }); }
void FanOutSerializerBackend::Matrix44(zefMatrix44* value) { Each([&](SerializerBackend* b) { b->Matrix44(value); }); }
void FanOutSerializerBackend::Matrix33(zefMatrix33* value) { Each([&](SerializerBackend* b) { b->Matrix33(value); }); }
void FanOutSerializerBackend::Vector4(zefVector4* value) { Each([&](SerializerBackend* b) { b->Vector4(value); }); }
void FanOutSerializerBackend::Vector3(zefVector3* value) { Each([&](SerializerBackend* b) { b->Vector3(value); }); }
void FanOutSerializerBackend::Vector2(zefVector2* value) { Each([&](SerializerBackend* b) { b->Vector2(value); }); }
void FanOutSerializerBackend::Float(float* value) { Each([&](SerializerBackend* b) { b->Float(value); }); }
void FanOutSerializerBackend::S64(int64_t* value) { Each([&](SerializerBackend* b) { b->S64(value); }); }
void FanOutSerializerBackend::U64(uint64_t* value) { Each([&](SerializerBackend* b) { b->U64(value); }); }
void FanOutSerializerBackend::S32(int32_t* value) { Each([&](SerializerBackend* b) { b->S32(value); }); }
void FanOutSerializerBackend::U32(uint32_t* value) { Each([&](SerializerBackend* b) { b->U32(value); }); }
void FanOutSerializerBackend::S16(int16_t* value) { Each([&](SerializerBackend* b) { b->S16(value); }); }
void FanOutSerializerBackend::U16(uint16_t* value) { Each([&](SerializerBackend* b) { b->U16(value); }); }
void FanOutSerializerBackend::Char(char* value) { Each([&](SerializerBackend* b) { b->Char(value); }); }
void FanOutSerializerBackend::S8(int8_t* value) { Each([&](SerializerBackend* b) { b->S8(value); }); }
void FanOutSerializerBackend::U8(uint8_t* value) { Each([&](SerializerBackend* b) { b->U8(value); }); }
void FanOutSerializerBackend::ObjectIDValue(ObjectID* value) { Each([&](SerializerBackend* b) { b->ObjectIDValue(value); }); }
