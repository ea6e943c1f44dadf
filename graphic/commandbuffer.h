#pragma once
// A device command buffer: device calls recorded as a flat stream of records so that
// render work built on a task thread can be played on the device later, in order.
// Each record: opcode (32 bits), padding length P (16 bits), 16 unused bits, P bytes of
// padding, then the arguments in the order of the table below. Object and caller
// pointers are stored as native 64-bit words without a reference: the caller keeps
// them alive until the span has been replayed. Shader constants, rectangles and the
// viewport are copied. Float-constant data starts on a 16-byte boundary.
// The buffer does no state filtering: that is GraphicDevice's job.

#include "platform/d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Graphic {

namespace Dx9 = Platform::D3d9;

enum CommandOpcode : uint32_t {
    kOpSetRenderState = 0,
    kOpSetSamplerState = 1,
    kOpSetTexture = 2,
    kOpSetVertexShader = 3,
    kOpSetPixelShader = 4,
    kOpSetPixelShaderConstantF = 5,
    kOpSetPixelShaderConstantI = 6,
    kOpSetPixelShaderConstantB = 7,
    kOpSetVertexShaderConstantF = 8,
    kOpSetVertexShaderConstantI = 9,
    kOpSetVertexShaderConstantB = 10,
    kOpSetStreamSource = 11,
    kOpSetIndices = 12,
    kOpDrawPrimitive = 13,
    kOpDrawIndexedPrimitive = 14,
    kOpDrawPrimitiveUP = 15,
    kOpDrawIndexedPrimitiveUP = 16,
    kOpClear = 17,
    kOpStretchRect = 18,
    kOpSetRenderTarget = 19,
    kOpSetDepthStencilSurface = 20,
    kOpSetViewport = 21,
    kOpSetScissorRect = 22,
    kOpSetVertexDeclaration = 23,
    kOpSetTextureStageState = 24,
    kOpColorFill = 25,
    kOpIssueQueryBegin = 26,
    kOpIssueQueryEnd = 27,
    kOpApplyStateBlock = 28,
    kOpCount = 29,
};

class CommandBuffer;

// Records [begin, end) of one buffer, named in place; owns nothing.
struct CommandSpan {
    CommandBuffer* buffer = nullptr;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

class CommandBuffer {
public:
    static constexpr uint32_t kDefaultCapacity = 5242880;  // 5 MB record area
    static constexpr uint32_t kRecordHeaderSize = 8;

    // The area comes from the memory interface; a zero-capacity buffer records nothing.
    explicit CommandBuffer(uint32_t capacity = kDefaultCapacity);
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // Makes the whole area free again (every span must have been replayed).
    void Reset();
    void BeginSpan();
    CommandSpan EndSpan();
    bool IsSpanOpen() const { return m_spanMark != nullptr; }
    Dx9::Viewport GetViewport() const { return m_viewport; }
    uint32_t GetCapacity() const { return m_capacity; }
    size_t GetUsed() const { return size_t(m_cursor - m_area); }
    const uint8_t* GetArea() const { return m_area; }
    // Records that did not fit: they were dropped and counted here (a frame's records of
    // one buffer must stay within its capacity).
    uint32_t GetDroppedCount() const { return m_dropped; }

    void RecordSetRenderState(uint32_t state, uint32_t value);
    void RecordSetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    void RecordSetTexture(uint32_t stage, Dx9::BaseTexture* texture);
    void RecordSetVertexShader(Dx9::VertexShader* shader);
    void RecordSetPixelShader(Dx9::PixelShader* shader);
    void RecordSetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void RecordSetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    void RecordSetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    void RecordSetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void RecordSetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    void RecordSetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    void RecordSetStreamSource(uint32_t stream, Dx9::VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void RecordSetIndices(Dx9::IndexBuffer* buffer);
    void RecordDrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    void RecordDrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t startIndex, uint32_t primitiveCount);
    void RecordClear(uint32_t count, const Dx9::Rect* rect, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil);
    void RecordSetRenderTarget(uint32_t index, Dx9::Surface* surface);
    void RecordSetDepthStencilSurface(Dx9::Surface* surface);
    void RecordSetViewport(const Dx9::Viewport& viewport);
    void RecordSetScissorRect(const Dx9::Rect* rect);
    void RecordSetVertexDeclaration(Dx9::VertexDeclaration* declaration);
    void RecordSetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    void RecordColorFill(Dx9::Surface* surface, const Dx9::Rect* rect, uint32_t color);
    void RecordIssueQueryBegin(Dx9::Query* query);
    void RecordIssueQueryEnd(Dx9::Query* query);
    void RecordApplyStateBlock(Dx9::StateBlock* block);

    // Plays the span's records on the device (results ignored) and clears the span.
    static uint32_t Replay(Dx9::Device* device, CommandSpan& span);

private:
    // Room for a record with P padding bytes and n argument bytes; null when it does not fit.
    uint8_t* Begin(CommandOpcode op, uint32_t padding, uint32_t argumentBytes);
    void RecordConstants(CommandOpcode op, uint32_t start, const void* data, uint32_t count, uint32_t bytesEach);

    uint8_t* m_area = nullptr;
    uint32_t m_capacity = 0;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_spanMark = nullptr;
    Dx9::Viewport m_viewport{};
    uint32_t m_dropped = 0;
};


// The hot appends, inline so the wrapper's recording path costs a few stores.
namespace CommandRecordBytes {
constexpr uint32_t kCmdPointerBytes = 8;

template <typename T>
inline uint8_t* CmdPut(uint8_t* p, const T& value) {
    std::memcpy(p, &value, sizeof(T));
    return p + sizeof(T);
}
inline uint8_t* CmdPutPointer(uint8_t* p, const void* pointer) {
    const uint64_t word = reinterpret_cast<uintptr_t>(pointer);
    return CmdPut(p, word);
}
} // namespace CommandRecordBytes


inline uint8_t* CommandBuffer::Begin(CommandOpcode op, uint32_t padding, uint32_t argumentBytes) {
    const size_t need = kRecordHeaderSize + padding + argumentBytes;
    if (!m_area || need > size_t(m_area + m_capacity - m_cursor)) {
        ++m_dropped;
        return nullptr;
    }
    uint8_t* p = m_cursor;
    p = CommandRecordBytes::CmdPut(p, uint32_t(op));
    p = CommandRecordBytes::CmdPut(p, uint16_t(padding));
    p = CommandRecordBytes::CmdPut(p, uint16_t(0));
    m_cursor += need;
    return p + padding;
}
inline void CommandBuffer::RecordSetRenderState(uint32_t state, uint32_t value) {
    if (uint8_t* p = Begin(kOpSetRenderState, 0, 8))
        CommandRecordBytes::CmdPut(CommandRecordBytes::CmdPut(p, state), value);
}
inline void CommandBuffer::RecordSetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    // Type before sampler, as stored.
    if (uint8_t* p = Begin(kOpSetSamplerState, 0, 12))
        {
        using namespace CommandRecordBytes;
        CmdPut(CmdPut(CmdPut(p, type), sampler), value);
    }
}
inline void CommandBuffer::RecordSetTexture(uint32_t stage, Dx9::BaseTexture* texture) {
    if (uint8_t* p = Begin(kOpSetTexture, 0, 4 + CommandRecordBytes::kCmdPointerBytes))
        CommandRecordBytes::CmdPutPointer(CommandRecordBytes::CmdPut(p, stage), texture);
}
inline void CommandBuffer::RecordConstants(CommandOpcode op, uint32_t start, const void* data, uint32_t count,
                                           uint32_t bytesEach) {
    uint32_t padding = 0;
    if (op == kOpSetPixelShaderConstantF || op == kOpSetVertexShaderConstantF) {
        const size_t at = size_t(m_cursor - m_area);
        padding = uint32_t((16 - ((at + 12) % 16)) % 16);
    }
    const uint32_t bytes = count * bytesEach;
    if (uint8_t* p = Begin(op, padding, 4 + bytes)) {
        p = CommandRecordBytes::CmdPut(p, uint32_t((start & 0xFFFF) | (count & 0xFFFF) << 16));
        if (bytes)
            std::memcpy(p, data, bytes);
    }
}
inline void CommandBuffer::RecordSetStreamSource(uint32_t stream, Dx9::VertexBuffer* buffer, uint32_t offset,
                                                 uint32_t stride) {
    // Buffer before stream, as stored.
    if (uint8_t* p = Begin(kOpSetStreamSource, 0, CommandRecordBytes::kCmdPointerBytes + 12))
        {
        using namespace CommandRecordBytes;
        CmdPut(CmdPut(CmdPut(CmdPutPointer(p, buffer), stream), offset), stride);
    }
}
inline void CommandBuffer::RecordSetIndices(Dx9::IndexBuffer* buffer) {
    if (uint8_t* p = Begin(kOpSetIndices, 0, CommandRecordBytes::kCmdPointerBytes))
        CommandRecordBytes::CmdPutPointer(p, buffer);
}
inline void CommandBuffer::RecordDrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                                      uint32_t vertexCount, uint32_t startIndex,
                                                      uint32_t primitiveCount) {
    if (uint8_t* p = Begin(kOpDrawIndexedPrimitive, 0, 24))
        {
        using namespace CommandRecordBytes;
        CmdPut(CmdPut(CmdPut(CmdPut(CmdPut(CmdPut(p, type), baseVertex), minIndex), vertexCount), startIndex),
               primitiveCount);
    }
}
inline void CommandBuffer::RecordSetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    RecordConstants(kOpSetPixelShaderConstantF, start, data, count, 16);
}
inline void CommandBuffer::RecordSetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    RecordConstants(kOpSetPixelShaderConstantI, start, data, count, 16);
}
inline void CommandBuffer::RecordSetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    RecordConstants(kOpSetPixelShaderConstantB, start, data, count, 4);
}
inline void CommandBuffer::RecordSetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    RecordConstants(kOpSetVertexShaderConstantF, start, data, count, 16);
}
inline void CommandBuffer::RecordSetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    RecordConstants(kOpSetVertexShaderConstantI, start, data, count, 16);
}
inline void CommandBuffer::RecordSetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    RecordConstants(kOpSetVertexShaderConstantB, start, data, count, 4);
}

} // namespace Graphic
