#include "engine/serialization/binaryserializerbackend.h"

#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"
#include "kestle/file/byteswap.h"
#include "kestle/file/serializationstream.h"
#include "kestle/memory/memalloc.h"
#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector2.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"

#include <cstring>

static_assert(sizeof(zefVector3) == 12 && sizeof(zefMatrix33) == 36, "Matrix33 rows are three packed floats");
static_assert(sizeof(zefVector4) == 16 && sizeof(zefMatrix44) == 64, "Matrix44 rows are four packed floats");

namespace {

// Texts of format versions below this go to the stream without the per-element swap.
constexpr uint16_t kRawTextVersion = 12;

} // namespace

BinarySerializerBackend* BinarySerializerBackend::Create(SerializationStream* stream) {
    auto* backend = new BinarySerializerBackend();
    if (backend)
        backend->SetStream(stream, true);
    return backend;
}

BinarySerializerBackend::~BinarySerializerBackend() {
    FreeMarks();
    for (uint32_t i = 0; i < m_depth; ++i)
        if (m_stream && m_nodes[i].position)
            m_stream->PopPosition(m_nodes[i].position);
    if (m_stream && m_ownsStream)
        delete m_stream;
}

void BinarySerializerBackend::SetStream(SerializationStream* stream, bool owns) {
    FreeMarks();
    if (m_stream && m_ownsStream && m_stream != stream)
        delete m_stream;
    m_stream = stream;
    m_ownsStream = owns ? 1 : 0;
    m_reading = (stream && stream->IsReading()) ? 1 : 0;
    m_depth = 0;
    m_failed = stream ? 0 : 1;
}

void BinarySerializerBackend::FreeMarks() {
    for (uint32_t i = 0; i < m_markCount; ++i) {
        if (m_stream && m_marks[i])
            m_stream->PopPosition(m_marks[i]);
        m_marks[i] = nullptr;
    }
    m_markCount = 0;
}

void BinarySerializerBackend::GetStreamInfo(uint32_t* a, uint32_t* b) {
    if (!m_stream) {
        *a = 0;
        *b = 0;
        return;
    }
    m_stream->GetVersion(a, b);
}

void BinarySerializerBackend::BeginElement(const char*) {}
void BinarySerializerBackend::EndElement(const char*) {}

bool BinarySerializerBackend::Account(uint32_t n) {
    if (m_depth == 0)
        return true;
    NodeEntry& node = m_nodes[m_depth - 1];
    if (!m_reading) {
        node.count += int32_t(n);
        return true;
    }
    if (node.count < 0 || uint32_t(node.count) < n) {
        SetFailed();
        return false;
    }
    node.count -= int32_t(n);
    return true;
}

bool BinarySerializerBackend::BeginNode(const char*) {
    if (m_failed || m_depth >= kMaxNodes) {
        SetFailed();
        return false;
    }
    NodeEntry& node = m_nodes[m_depth];
    if (!m_reading) {
        node.position = m_stream->PushPosition();
        node.count = 0;
        if (!node.position) {
            SetFailed();
            return false;
        }
        m_stream->Skip(4);
        ++m_depth;
        return true;
    }
    uint32_t size = 0;
    if (m_stream->Read32(&size) != 1 || size > 0x7FFFFFFFu) {
        SetFailed();
        return false;
    }
    if (m_depth > 0) {
        NodeEntry& outer = m_nodes[m_depth - 1];
        // The enclosing node must hold this node's size field and content.
        if (uint64_t(size) + 4 > uint64_t(uint32_t(outer.count))) {
            SetFailed();
            return false;
        }
        outer.count -= int32_t(size);
    }
    node.position = nullptr;
    node.count = int32_t(size);
    ++m_depth;
    return true;
}

void BinarySerializerBackend::EndNode(const char* name) {
    if (m_reading) {
        SkipNode();
        return;
    }
    (void)name;
    if (m_depth == 0) {
        SetFailed();
        return;
    }
    --m_depth;
    NodeEntry& node = m_nodes[m_depth];
    m_stream->SeekTo(node.position);
    if (m_stream->Write32(uint32_t(node.count)) != 1)
        SetFailed();
    m_stream->PopPosition(node.position);
    node.position = nullptr;
    m_stream->RestorePosition();
    if (m_depth > 0)
        m_nodes[m_depth - 1].count += node.count + 4;
}

void BinarySerializerBackend::SkipNode() {
    if (!m_reading || m_depth == 0) {
        SetFailed();
        return;
    }
    --m_depth;
    NodeEntry& node = m_nodes[m_depth];
    if (node.count != 0 && !m_failed) {
        // Reading the count consumed nothing yet; a stream that cannot skip it
        // is short of the bytes the node announced.
        StreamPosition* before = m_stream->PushPosition();
        m_stream->Skip(uint32_t(node.count));
        if (!before || m_stream->DistanceFrom(before) != node.count)
            SetFailed();
        if (before)
            m_stream->PopPosition(before);
    }
    node.count = 0;
    if (m_depth > 0)
        m_nodes[m_depth - 1].count -= 4;
}

bool BinarySerializerBackend::IsNodeEnd() { return m_reading && (m_failed || (m_depth > 0 && m_nodes[m_depth - 1].count == 0)); }

int32_t BinarySerializerBackend::NodeBytesLeft() { return m_depth == 0 ? 0 : m_nodes[m_depth - 1].count; }

uint64_t BinarySerializerBackend::ReadableBytesLeft() {
    if (m_depth > 0)
        return m_nodes[m_depth - 1].count > 0 ? uint64_t(m_nodes[m_depth - 1].count) : 0;
    const uint64_t left = m_stream ? m_stream->BytesLeft() : 0;
    return left == SerializationStream::kBytesLeftUnknown ? kUnboundedValueLimit : left;
}

int32_t BinarySerializerBackend::SaveMark() {
    if (m_markCount >= kMaxMarks || !m_stream) {
        SetFailed();
        return kNoMark;
    }
    StreamPosition* position = m_stream->PushPosition();
    if (!position) {
        SetFailed();
        return kNoMark;
    }
    m_marks[m_markCount] = position;
    return int32_t(m_markCount++);
}

void BinarySerializerBackend::SeekMark(int32_t index) {
    if (index < 0 || uint32_t(index) >= m_markCount) {
        SetFailed();
        return;
    }
    m_stream->SeekTo(m_marks[index]);
    // A stream that could not reach the mark (beyond its data) has not moved.
    if (m_stream->DistanceFrom(m_marks[index]) != 0)
        SetFailed();
}

int32_t BinarySerializerBackend::MarkDistance(int32_t index) {
    if (index < 0 || uint32_t(index) >= m_markCount) {
        SetFailed();
        return 0;
    }
    return m_stream->DistanceFrom(m_marks[index]);
}

bool BinarySerializerBackend::Reopen(const StreamEntryHeader* header, ObjectID key) {
    FreeMarks();
    if (!m_stream)
        return false;
    const bool opened = m_stream->Open(header, key);
    if (opened) {
        m_depth = 0;
        m_failed = 0;
    }
    return opened;
}

void BinarySerializerBackend::StreamOp2(StreamDescription* description) {
    if (m_stream)
        m_stream->Describe(description);
}

void BinarySerializerBackend::CloseStream() {
    if (m_stream) {
        FreeMarks();
        m_stream->Close();
    }
}

void BinarySerializerBackend::ExchangeMark(int32_t* index) {
    if (m_failed)
        return;
    if (!m_reading) {
        if (*index < 0 || uint32_t(*index) >= m_markCount) {
            SetFailed();
            return;
        }
        StreamValueRecord record{m_marks[*index]->position};
        if (m_stream->WriteValueRecord(&record) != 1)
            SetFailed();
        return;
    }
    if (m_markCount >= kMaxMarks) {
        SetFailed();
        *index = kNoMark;
        return;
    }
    StreamValueRecord* record = nullptr;
    m_stream->ReadValueRecord(&record);
    if (!record) {
        SetFailed();
        *index = kNoMark;
        return;
    }
    // A read position is a value record of the same 4-byte shape as a position.
    auto* position = static_cast<StreamPosition*>(System::Memory::AllocateBlock(sizeof(StreamPosition)));
    if (!position) {
        System::Memory::FreeBlock(record);
        SetFailed();
        *index = kNoMark;
        return;
    }
    position->position = record->value;
    System::Memory::FreeBlock(record);
    m_marks[m_markCount] = position;
    *index = int32_t(m_markCount++);
}

void BinarySerializerBackend::Value(void* value, uint32_t size) {
    if (m_reading) {
        if (m_failed || !Account(size)) {
            std::memset(value, 0, size);
            return;
        }
        uint32_t got = 0;
        switch (size) {
        case 1: got = m_stream->Read8(static_cast<uint8_t*>(value)); break;
        case 2: got = m_stream->Read16(static_cast<uint16_t*>(value)); break;
        case 4: got = m_stream->Read32(static_cast<uint32_t*>(value)); break;
        default: got = m_stream->Read64(static_cast<uint64_t*>(value)); break;
        }
        if (got != 1) {
            std::memset(value, 0, size);
            SetFailed();
        }
        return;
    }
    if (m_failed)
        return;
    Account(size);
    uint32_t put = 0;
    switch (size) {
    case 1: put = m_stream->Write8(*static_cast<uint8_t*>(value)); break;
    case 2: put = m_stream->Write16(*static_cast<uint16_t*>(value)); break;
    case 4: put = m_stream->Write32(*static_cast<uint32_t*>(value)); break;
    default: put = m_stream->Write64(*static_cast<uint64_t*>(value)); break;
    }
    if (put != 1)
        SetFailed();
}

void BinarySerializerBackend::RawValues(void* data, uint32_t elementSize, uint32_t count, uint32_t n) {
    const uint64_t length64 = uint64_t(elementSize) * count * n;
    if (length64 == 0)
        return;
    if (length64 > 0x7FFFFFFFu) {
        SetFailed();
        if (m_reading)
            std::memset(data, 0, size_t(length64));
        return;
    }
    const uint32_t length = uint32_t(length64);
    const bool swap = m_stream && m_stream->SwapsBytes() && (elementSize == 2 || elementSize == 4 || elementSize == 8);
    const uint32_t elements = length / (elementSize ? elementSize : 1);
    if (m_reading) {
        if (m_failed || !Account(length)) {
            std::memset(data, 0, length);
            return;
        }
        if (m_stream->ReadBytes(data, length) != length) {
            std::memset(data, 0, length);
            SetFailed();
            return;
        }
        if (swap)
            Kestle::SwapBytes(data, elementSize, elements, 1);
        return;
    }
    if (m_failed)
        return;
    Account(length);
    if (swap)
        Kestle::SwapBytes(data, elementSize, elements, 1);
    const uint32_t put = m_stream->WriteBytes(data, length);
    if (swap)
        Kestle::SwapBytes(data, elementSize, elements, 1);
    if (put != length)
        SetFailed();
}

bool BinarySerializerBackend::ReadLength(uint32_t* length, uint64_t bytesPerUnit, uint32_t extraUnits) {
    Value(length, 4);
    if (m_failed)
        return false;
    if (*length == 0)
        return true;
    const uint64_t bytes = (uint64_t(*length) + extraUnits) * bytesPerUnit;
    // The text must lie in what is left of its node, or outside nodes in what is
    // left of the stream; nothing is allocated for a length that cannot be.
    if (bytes > 0x7FFFFFFFu || bytes > ReadableBytesLeft()) {
        SetFailed();
        return false;
    }
    return true;
}

void BinarySerializerBackend::String(::String* value) {
    if (!m_reading) {
        uint32_t length = value->Length();
        Value(&length, 4);
        if (length == 0)
            return;
        char* text = const_cast<char*>(value->Data());
        if (m_formatVersion >= kRawTextVersion) {
            RawValues(text, 1, length + 1, 1);
        } else if (!m_failed) {
            Account(length + 1);
            if (m_stream->WriteBytes(text, length + 1) != length + 1)
                SetFailed();
        }
        return;
    }
    uint32_t length = 0;
    if (!ReadLength(&length, 1, 1) || length == 0) {
        value->Clear();
        return;
    }
    auto* text = static_cast<char*>(System::Memory::AllocateBlock(size_t(length) + 1));
    if (!text) {
        SetFailed();
        value->Clear();
        return;
    }
    RawValues(text, 1, length + 1, 1);
    text[length] = 0;
    if (m_failed || !value->Assign(text)) {
        SetFailed();
        value->Clear();
    }
    System::Memory::FreeBlock(text);
}

void BinarySerializerBackend::LString(::LString* value) {
    const bool swapChars = m_formatVersion >= kRawTextVersion;
    if (!m_reading) {
        uint32_t length = value->Length();
        Value(&length, 4);
        if (length == 0 || m_failed)
            return;
        const uint32_t bytes = (length + 1) * 2;
        auto* copy = static_cast<char16_t*>(System::Memory::AllocateBlock(bytes));
        if (!copy) {
            SetFailed();
            return;
        }
        std::memcpy(copy, value->Data(), bytes);
        if (swapChars) {
            RawValues(copy, 2, length + 1, 1);
        } else {
            Account(bytes);
            if (m_stream->WriteBytes(copy, bytes) != bytes)
                SetFailed();
        }
        System::Memory::FreeBlock(copy);
        return;
    }
    uint32_t length = 0;
    if (!ReadLength(&length, 2, 1) || length == 0) {
        value->Clear();
        return;
    }
    const uint32_t bytes = (length + 1) * 2;
    auto* text = static_cast<char16_t*>(System::Memory::AllocateBlock(bytes));
    if (!text) {
        SetFailed();
        value->Clear();
        return;
    }
    if (swapChars) {
        RawValues(text, 2, length + 1, 1);
    } else if (!Account(bytes) || m_stream->ReadBytes(text, bytes) != bytes) {
        SetFailed();
    }
    if (m_failed) {
        value->Clear();
        System::Memory::FreeBlock(text);
        return;
    }
    text[length] = 0;
    value->Adopt(text);
}

void BinarySerializerBackend::CountedText(char** value) {
    if (!m_reading) {
        uint32_t length = *value ? uint32_t(std::strlen(*value)) : 0;
        Value(&length, 4);
        if (length)
            RawValues(*value, 1, length, 1);
        return;
    }
    System::Memory::FreeAndNull(*value);
    uint32_t length = 0;
    if (!ReadLength(&length, 1, 0) || length == 0)
        return;
    auto* text = static_cast<char*>(System::Memory::AllocateBlock(size_t(length) + 1));
    if (!text) {
        SetFailed();
        return;
    }
    RawValues(text, 1, length, 1);
    text[length] = 0;
    if (m_failed) {
        System::Memory::FreeBlock(text);
        return;
    }
    *value = text;
}

void BinarySerializerBackend::NamedID64(const char*, uint64_t* value) { Value(value, 8); }
void BinarySerializerBackend::NamedID(const char*, uint32_t* value) { Value(value, 4); }

void BinarySerializerBackend::Bool(bool* value) {
    uint8_t byte = *value ? 1 : 0;
    Value(&byte, 1);
    *value = byte != 0;
}

void BinarySerializerBackend::Floats(float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        Value(&values[i], 4);
}

void BinarySerializerBackend::Quaternion(zefQuaternion* value) { Floats(&value->x, 4); }
void BinarySerializerBackend::Vector4(zefVector4* value) { Floats(&value->x, 4); }
void BinarySerializerBackend::Vector3(zefVector3* value) { Floats(&value->x, 3); }
void BinarySerializerBackend::Vector2(zefVector2* value) { Floats(&value->x, 2); }

// Matrices go column by column: the transpose of the row-major memory layout.
void BinarySerializerBackend::Matrix44(zefMatrix44* value) {
    auto* m = reinterpret_cast<float*>(value);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            Value(&m[r * 4 + c], 4);
}

void BinarySerializerBackend::Matrix33(zefMatrix33* value) {
    auto* m = reinterpret_cast<float*>(value);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Value(&m[r * 3 + c], 4);
}

void BinarySerializerBackend::Float(float* value) { Value(value, 4); }
void BinarySerializerBackend::S64(int64_t* value) { Value(value, 8); }
void BinarySerializerBackend::U64(uint64_t* value) { Value(value, 8); }
void BinarySerializerBackend::S32(int32_t* value) { Value(value, 4); }
void BinarySerializerBackend::U32(uint32_t* value) { Value(value, 4); }
void BinarySerializerBackend::S16(int16_t* value) { Value(value, 2); }
void BinarySerializerBackend::U16(uint16_t* value) { Value(value, 2); }
void BinarySerializerBackend::Char(char* value) { Value(value, 1); }
void BinarySerializerBackend::S8(int8_t* value) { Value(value, 1); }
void BinarySerializerBackend::U8(uint8_t* value) { Value(value, 1); }
void BinarySerializerBackend::ObjectIDValue(ObjectID* value) { Value(value, 4); }
