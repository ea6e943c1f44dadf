#include "graphicdevicerig.h"

#include "graphic/commandbuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace GraphicTest {
namespace {

using Graphic::CommandBuffer;
using Graphic::CommandSpan;

uint16_t PaddingAt(const uint8_t* record) {
    uint16_t p;
    std::memcpy(&p, record + 4, 2);
    return p;
}

TEST(CommandBuffers, FloatConstantDataStartsOn16Bytes) {
    CommandBuffer buffer(4096);
    const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // At offset 0: (0 - 4) mod 16 = 12, so P = 4.
    buffer.RecordSetVertexShaderConstantF(3, f, 2);
    EXPECT_EQ(PaddingAt(buffer.GetArea()), 4u);
    const size_t second = buffer.GetUsed();
    buffer.RecordSetRenderState(1, 2);  // 16 bytes: the next record starts at cursor - 4 = 0 mod 16?
    const size_t third = buffer.GetUsed();
    buffer.RecordSetPixelShaderConstantF(0, f, 1);
    const uint16_t p = PaddingAt(buffer.GetArea() + third);
    EXPECT_EQ((third + 8 + p + 4) % 16, 0u);
    EXPECT_EQ(second, 8u + 4 + 4 + 32);
    // Cursor - 4 a multiple of 16 gives no padding; 4 more gives 12.
    CommandBuffer aligned(4096);
    aligned.RecordSetIndices(nullptr);  // 16 bytes
    aligned.RecordSetVertexShader(nullptr);  // 32
    aligned.RecordSetRenderState(0, 0);      // 48
    aligned.RecordSetIndices(nullptr);       // 64
    aligned.RecordSetTexture(0, nullptr);    // 84: 84 - 4 = 80
    const size_t at = aligned.GetUsed();
    aligned.RecordSetPixelShaderConstantF(0, f, 1);
    EXPECT_EQ(PaddingAt(aligned.GetArea() + at), 0u);
    aligned.RecordSetRenderState(0, 0);
    aligned.RecordSetIndices(nullptr);
    aligned.RecordSetIndices(nullptr);  // 84 + 28 + 16 + 32 = 160: (160 - 4) mod 16 = 12
    const size_t at2 = aligned.GetUsed();
    aligned.RecordSetPixelShaderConstantF(0, f, 1);
    EXPECT_EQ((at2 + 8 + PaddingAt(aligned.GetArea() + at2) + 4) % 16, 0u);
}

TEST(CommandBuffers, IntAndBoolRecordSizes) {
    CommandBuffer buffer(4096);
    const int32_t v[12] = {};
    buffer.RecordSetVertexShaderConstantB(0, v, 3);
    EXPECT_EQ(buffer.GetUsed(), 8u + 4 + 12);
    buffer.Reset();
    buffer.RecordSetPixelShaderConstantI(0, v, 3);
    EXPECT_EQ(buffer.GetUsed(), 8u + 4 + 48);
}

TEST(CommandBuffers, EmptySpanReplaysNothingAndIsCleared) {
    DeviceRig rig;
    CommandBuffer buffer(1024);
    buffer.BeginSpan();
    CommandSpan span = buffer.EndSpan();
    rig.TakeLog();
    CommandBuffer::Replay(rig.device, span);
    EXPECT_TRUE(rig.TakeLog().empty());
    EXPECT_EQ(span.buffer, nullptr);
    EXPECT_EQ(span.begin, nullptr);
}

TEST(CommandBuffers, RectanglesAreCopiedAndNullStaysNull) {
    DeviceRig rig;
    CommandBuffer buffer(1024);
    Dx9::Rect r{1, 2, 3, 4};
    buffer.BeginSpan();
    buffer.RecordClear(1, &r, Dx9::kClearTarget, 0xFF00FF00u, 1.0f, 0);
    buffer.RecordClear(0, nullptr, Dx9::kClearTarget, 0xFF0000FFu, 1.0f, 0);
    buffer.RecordSetScissorRect(&r);
    CommandSpan span = buffer.EndSpan();
    r = Dx9::Rect{0, 0, 0, 0};
    rig.TakeLog();
    CommandBuffer::Replay(rig.device, span);
    EXPECT_EQ(rig.TakeLog(), (std::vector<std::string>{"Clear(1, 1, 4278255360, 1, 0)", "Clear(0, 1, 4278190335, 1, 0)",
                                                       "SetScissorRect(1, 2, 3, 4)"}));
    // The first clear reached only its rectangle.
    Dx9::Surface* back = nullptr;
    rig.device->GetRenderTarget(0, &back);
    Dx9::LockedRect locked{};
    back->LockRect(&locked, nullptr, 0);
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + 2 * locked.pitch + 4, 4);
    EXPECT_EQ(pixel, 0xFF0000FFu);
    back->Release();
}

TEST(CommandBuffers, CachedViewportIsTheLastRecorded) {
    CommandBuffer buffer(1024);
    buffer.RecordSetViewport(Dx9::Viewport{1, 1, 1, 1, 0, 1});
    buffer.RecordSetViewport(Dx9::Viewport{2, 2, 2, 2, 0, 1});
    buffer.Reset();
    EXPECT_EQ(buffer.GetViewport(), (Dx9::Viewport{2, 2, 2, 2, 0, 1}));
}

TEST(CommandBuffers, RecordsThatDoNotFitAreDroppedAndCounted) {
    CommandBuffer buffer(40);
    buffer.RecordSetRenderState(1, 1);
    buffer.RecordSetRenderState(2, 2);
    EXPECT_EQ(buffer.GetDroppedCount(), 0u);
    buffer.RecordSetRenderState(3, 3);
    EXPECT_EQ(buffer.GetDroppedCount(), 1u);
    EXPECT_EQ(buffer.GetUsed(), 32u);
}

} // namespace
} // namespace GraphicTest
