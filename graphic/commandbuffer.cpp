#include "graphic/commandbuffer.h"

#include "kestle/memory/memalloc.h"

#include <cstring>

namespace Graphic {

using CommandRecordBytes::CmdPut;
using CommandRecordBytes::CmdPutPointer;
using CommandRecordBytes::kCmdPointerBytes;

namespace {

template <typename T>
inline T CmdGet(const uint8_t*& p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return value;
}
template <typename T>
inline T* CmdGetPointer(const uint8_t*& p) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(CmdGet<uint64_t>(p)));
}
// An optional rectangle: 16 bytes by value, then a pointer to that copy (null when none).
inline uint8_t* CmdPutRect(uint8_t* p, const Dx9::Rect* rect) {
    uint8_t* copy = p;
    if (rect)
        std::memcpy(p, rect, sizeof(Dx9::Rect));
    else
        std::memset(p, 0, sizeof(Dx9::Rect));
    return CmdPutPointer(p + sizeof(Dx9::Rect), rect ? copy : nullptr);
}
inline const Dx9::Rect* CmdGetRect(const uint8_t*& p) {
    p += sizeof(Dx9::Rect);
    return CmdGetPointer<const Dx9::Rect>(p);
}

} // namespace

CommandBuffer::CommandBuffer(uint32_t capacity) {
    if (capacity)
        m_area = static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(capacity, 16));
    m_capacity = m_area ? capacity : 0;
    m_cursor = m_area;
}

CommandBuffer::~CommandBuffer() { System::Memory::FreeBlock(m_area); }

void CommandBuffer::Reset() { m_cursor = m_area; }

void CommandBuffer::BeginSpan() { m_spanMark = m_cursor; }

CommandSpan CommandBuffer::EndSpan() {
    CommandSpan span{this, m_spanMark ? m_spanMark : m_cursor, m_cursor};
    m_spanMark = nullptr;
    return span;
}





void CommandBuffer::RecordSetVertexShader(Dx9::VertexShader* shader) {
    if (uint8_t* p = Begin(kOpSetVertexShader, 0, kCmdPointerBytes))
        CmdPutPointer(p, shader);
}

void CommandBuffer::RecordSetPixelShader(Dx9::PixelShader* shader) {
    if (uint8_t* p = Begin(kOpSetPixelShader, 0, kCmdPointerBytes))
        CmdPutPointer(p, shader);
}





void CommandBuffer::RecordDrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    if (uint8_t* p = Begin(kOpDrawPrimitive, 0, 12))
        CmdPut(CmdPut(CmdPut(p, type), startVertex), primitiveCount);
}


void CommandBuffer::RecordClear(uint32_t count, const Dx9::Rect* rect, uint32_t flags, uint32_t color, float z,
                                uint32_t stencil) {
    // At most one rectangle travels with a recorded clear.
    if (uint8_t* p = Begin(kOpClear, 0, 4 + 16 + kCmdPointerBytes + 16))
        CmdPut(CmdPut(CmdPut(CmdPut(CmdPutRect(CmdPut(p, rect ? (count ? 1u : 0u) : 0u), rect), flags), color), z),
               stencil);
}

void CommandBuffer::RecordSetRenderTarget(uint32_t index, Dx9::Surface* surface) {
    if (uint8_t* p = Begin(kOpSetRenderTarget, 0, 4 + kCmdPointerBytes))
        CmdPutPointer(CmdPut(p, index), surface);
}

void CommandBuffer::RecordSetDepthStencilSurface(Dx9::Surface* surface) {
    if (uint8_t* p = Begin(kOpSetDepthStencilSurface, 0, kCmdPointerBytes))
        CmdPutPointer(p, surface);
}

void CommandBuffer::RecordSetViewport(const Dx9::Viewport& viewport) {
    m_viewport = viewport;
    if (uint8_t* p = Begin(kOpSetViewport, 0, sizeof(Dx9::Viewport)))
        CmdPut(p, viewport);
}

void CommandBuffer::RecordSetScissorRect(const Dx9::Rect* rect) {
    if (uint8_t* p = Begin(kOpSetScissorRect, 0, 16 + kCmdPointerBytes))
        CmdPutRect(p, rect);
}

void CommandBuffer::RecordSetVertexDeclaration(Dx9::VertexDeclaration* declaration) {
    if (uint8_t* p = Begin(kOpSetVertexDeclaration, 0, kCmdPointerBytes))
        CmdPutPointer(p, declaration);
}

void CommandBuffer::RecordSetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (uint8_t* p = Begin(kOpSetTextureStageState, 0, 12))
        CmdPut(CmdPut(CmdPut(p, stage), type), value);
}

void CommandBuffer::RecordColorFill(Dx9::Surface* surface, const Dx9::Rect* rect, uint32_t color) {
    if (uint8_t* p = Begin(kOpColorFill, 0, kCmdPointerBytes + 16 + kCmdPointerBytes + 4))
        CmdPut(CmdPutRect(CmdPutPointer(p, surface), rect), color);
}

void CommandBuffer::RecordIssueQueryBegin(Dx9::Query* query) {
    if (uint8_t* p = Begin(kOpIssueQueryBegin, 0, kCmdPointerBytes))
        CmdPutPointer(p, query);
}

void CommandBuffer::RecordIssueQueryEnd(Dx9::Query* query) {
    if (uint8_t* p = Begin(kOpIssueQueryEnd, 0, kCmdPointerBytes))
        CmdPutPointer(p, query);
}

void CommandBuffer::RecordApplyStateBlock(Dx9::StateBlock* block) {
    if (uint8_t* p = Begin(kOpApplyStateBlock, 0, kCmdPointerBytes))
        CmdPutPointer(p, block);
}

uint32_t CommandBuffer::Replay(Dx9::Device* d, CommandSpan& span) {
    const uint8_t* p = span.begin;
    while (d && p && p < span.end) {
        const auto op = CmdGet<uint32_t>(p);
        const auto padding = CmdGet<uint16_t>(p);
        p += 2 + padding;
        switch (op) {
        case kOpSetRenderState: {
            const auto s = CmdGet<uint32_t>(p);
            d->SetRenderState(s, CmdGet<uint32_t>(p));
            break;
        }
        case kOpSetSamplerState: {
            const auto type = CmdGet<uint32_t>(p);
            const auto sampler = CmdGet<uint32_t>(p);
            d->SetSamplerState(sampler, type, CmdGet<uint32_t>(p));
            break;
        }
        case kOpSetTexture: {
            const auto stage = CmdGet<uint32_t>(p);
            d->SetTexture(stage, CmdGetPointer<Dx9::BaseTexture>(p));
            break;
        }
        case kOpSetVertexShader:
            d->SetVertexShader(CmdGetPointer<Dx9::VertexShader>(p));
            break;
        case kOpSetPixelShader:
            d->SetPixelShader(CmdGetPointer<Dx9::PixelShader>(p));
            break;
        case kOpSetPixelShaderConstantF:
        case kOpSetPixelShaderConstantI:
        case kOpSetPixelShaderConstantB:
        case kOpSetVertexShaderConstantF:
        case kOpSetVertexShaderConstantI:
        case kOpSetVertexShaderConstantB: {
            const auto word = CmdGet<uint32_t>(p);
            const uint32_t start = word & 0xFFFF, count = word >> 16;
            const bool isBool = op == kOpSetPixelShaderConstantB || op == kOpSetVertexShaderConstantB;
            const uint8_t* data = p;
            p += size_t(count) * (isBool ? 4 : 16);
            const auto* f = reinterpret_cast<const float*>(data);
            const auto* i = reinterpret_cast<const int32_t*>(data);
            if (op == kOpSetPixelShaderConstantF)
                d->SetPixelShaderConstantF(start, f, count);
            else if (op == kOpSetPixelShaderConstantI)
                d->SetPixelShaderConstantI(start, i, count);
            else if (op == kOpSetPixelShaderConstantB)
                d->SetPixelShaderConstantB(start, i, count);
            else if (op == kOpSetVertexShaderConstantF)
                d->SetVertexShaderConstantF(start, f, count);
            else if (op == kOpSetVertexShaderConstantI)
                d->SetVertexShaderConstantI(start, i, count);
            else
                d->SetVertexShaderConstantB(start, i, count);
            break;
        }
        case kOpSetStreamSource: {
            auto* buffer = CmdGetPointer<Dx9::VertexBuffer>(p);
            const auto stream = CmdGet<uint32_t>(p);
            const auto offset = CmdGet<uint32_t>(p);
            d->SetStreamSource(stream, buffer, offset, CmdGet<uint32_t>(p));
            break;
        }
        case kOpSetIndices:
            d->SetIndices(CmdGetPointer<Dx9::IndexBuffer>(p));
            break;
        case kOpDrawPrimitive: {
            const auto type = CmdGet<uint32_t>(p);
            const auto start = CmdGet<uint32_t>(p);
            d->DrawPrimitive(type, start, CmdGet<uint32_t>(p));
            break;
        }
        case kOpDrawIndexedPrimitive: {
            const auto type = CmdGet<uint32_t>(p);
            const auto base = CmdGet<int32_t>(p);
            const auto minIndex = CmdGet<uint32_t>(p);
            const auto vertices = CmdGet<uint32_t>(p);
            const auto startIndex = CmdGet<uint32_t>(p);
            d->DrawIndexedPrimitive(type, base, minIndex, vertices, startIndex, CmdGet<uint32_t>(p));
            break;
        }
        case kOpClear: {
            const auto count = CmdGet<uint32_t>(p);
            const Dx9::Rect* rect = CmdGetRect(p);
            const auto flags = CmdGet<uint32_t>(p);
            const auto color = CmdGet<uint32_t>(p);
            const auto z = CmdGet<float>(p);
            d->Clear(rect ? count : 0, rect, flags, color, z, CmdGet<uint32_t>(p));
            break;
        }
        case kOpSetRenderTarget: {
            const auto index = CmdGet<uint32_t>(p);
            d->SetRenderTarget(index, CmdGetPointer<Dx9::Surface>(p));
            break;
        }
        case kOpSetDepthStencilSurface:
            d->SetDepthStencilSurface(CmdGetPointer<Dx9::Surface>(p));
            break;
        case kOpSetViewport: {
            const auto viewport = CmdGet<Dx9::Viewport>(p);
            d->SetViewport(&viewport);
            break;
        }
        case kOpSetScissorRect: {
            const Dx9::Rect* rect = CmdGetRect(p);
            if (rect)
                d->SetScissorRect(rect);
            break;
        }
        case kOpSetVertexDeclaration:
            d->SetVertexDeclaration(CmdGetPointer<Dx9::VertexDeclaration>(p));
            break;
        case kOpSetTextureStageState: {
            const auto stage = CmdGet<uint32_t>(p);
            const auto type = CmdGet<uint32_t>(p);
            d->SetTextureStageState(stage, type, CmdGet<uint32_t>(p));
            break;
        }
        case kOpColorFill: {
            auto* surface = CmdGetPointer<Dx9::Surface>(p);
            const Dx9::Rect* rect = CmdGetRect(p);
            d->ColorFill(surface, rect, CmdGet<uint32_t>(p));
            break;
        }
        case kOpIssueQueryBegin:
            if (auto* q = CmdGetPointer<Dx9::Query>(p))
                q->Issue(Dx9::kIssueBegin);
            break;
        case kOpIssueQueryEnd:
            if (auto* q = CmdGetPointer<Dx9::Query>(p))
                q->Issue(Dx9::kIssueEnd);
            break;
        case kOpApplyStateBlock:
            // A span never names a missing block; a null one is skipped, not dereferenced.
            if (auto* b = CmdGetPointer<Dx9::StateBlock>(p))
                b->Apply();
            break;
        default:
            // Only this buffer writes records: an unknown opcode means the stream is damaged.
            p = span.end;
            break;
        }
    }
    span = CommandSpan{};
    return 0;
}

} // namespace Graphic
