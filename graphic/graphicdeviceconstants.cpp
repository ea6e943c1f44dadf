// GraphicDevice: shader constant uploads, shader selection and the draw-call wrappers by id.
#include "graphic/engineshaderobject.h"
#include "graphic/graphicdevice.h"
#include "graphic/shaderconstantmap.h"
#include "graphic/shaderlibrary.h"

#include <cstring>

namespace Graphic {

namespace Dx9 = Platform::D3d9;

namespace {

// Register equality on 64-bit words (the compiler turns the loop into vector compares).
template <uint32_t kWords, typename T>
inline bool ConstantRegistersEqual(const T* a, const T* b, uint32_t registers) {
    static_assert(sizeof(T) == 4);
    uint64_t difference = 0;
    if constexpr (kWords % 2 == 0) {
        for (uint32_t w = 0; w < registers * kWords / 2; ++w) {
            uint64_t x, y;
            std::memcpy(&x, a + 2 * w, 8);
            std::memcpy(&y, b + 2 * w, 8);
            difference |= x ^ y;
        }
    } else {
        for (uint32_t w = 0; w < registers * kWords; ++w) {
            uint32_t x, y;
            std::memcpy(&x, a + w, 4);
            std::memcpy(&y, b + w, 4);
            difference |= x ^ y;
        }
    }
    return difference == 0;
}

// Compares the request register by register with the shadow; each maximal run of
// changed registers is copied into the shadow and uploaded as one call. Equal stretches
// are skipped four registers at a time.
template <uint32_t kWords, typename T, typename Upload>
inline void UploadChangedRuns(T* shadow, const T* source, uint32_t start, uint32_t count, Upload upload) {
    T* dst = shadow + size_t(start) * kWords;
    uint32_t p = 0;
    while (p < count) {
        while (p + 4 <= count && ConstantRegistersEqual<kWords>(dst + size_t(p) * kWords, source + size_t(p) * kWords, 4))
            p += 4;
        while (p < count && ConstantRegistersEqual<kWords>(dst + size_t(p) * kWords, source + size_t(p) * kWords, 1))
            ++p;
        if (p == count)
            return;
        const uint32_t q = p;
        while (p < count && !ConstantRegistersEqual<kWords>(dst + size_t(p) * kWords, source + size_t(p) * kWords, 1))
            ++p;
        std::memcpy(dst + size_t(q) * kWords, source + size_t(q) * kWords, size_t(p - q) * kWords * sizeof(T));
        upload(start + q, dst + size_t(q) * kWords, p - q);
    }
}

inline bool ConstantRangeFits(uint32_t start, uint32_t count, uint32_t file) {
    return start < file && count <= file - start;
}

} // namespace

void GraphicDevice::SetVertexShaderConstantsF(uint32_t start, const float* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 256))
        return;
    UploadChangedRuns<4>(m_vsFloat[0], data, start, count,
                         [this](uint32_t s, const float* d, uint32_t n) { UploadVertexShaderConstantF(s, d, n); });
}

void GraphicDevice::SetPixelShaderConstantsF(uint32_t start, const float* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 224))
        return;
    UploadChangedRuns<4>(m_psFloat[0], data, start, count,
                         [this](uint32_t s, const float* d, uint32_t n) { UploadPixelShaderConstantF(s, d, n); });
}

void GraphicDevice::SetVertexShaderConstantsI(uint32_t start, const int32_t* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 16))
        return;
    UploadChangedRuns<4>(m_vsInt[0], data, start, count,
                         [this](uint32_t s, const int32_t* d, uint32_t n) { UploadVertexShaderConstantI(s, d, n); });
}

void GraphicDevice::SetPixelShaderConstantsI(uint32_t start, const int32_t* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 16))
        return;
    UploadChangedRuns<4>(m_psInt[0], data, start, count,
                         [this](uint32_t s, const int32_t* d, uint32_t n) { UploadPixelShaderConstantI(s, d, n); });
}

void GraphicDevice::SetVertexShaderConstantsB(uint32_t start, const int32_t* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 16))
        return;
    UploadChangedRuns<1>(m_vsBool, data, start, count,
                         [this](uint32_t s, const int32_t* d, uint32_t n) { UploadVertexShaderConstantB(s, d, n); });
}

void GraphicDevice::SetPixelShaderConstantsB(uint32_t start, const int32_t* data, uint32_t count) {
    if (!ConstantRangeFits(start, count, 16))
        return;
    UploadChangedRuns<1>(m_psBool, data, start, count,
                         [this](uint32_t s, const int32_t* d, uint32_t n) { UploadPixelShaderConstantB(s, d, n); });
}

#define KV_GRAPHIC_DIRECT_UPLOAD(Name, T)                                                                         \
    void GraphicDevice::Upload##Name(uint32_t start, const T* data, uint32_t count) {                             \
        if (m_recording)                                                                                          \
            m_commandBuffer.RecordSet##Name(start, data, count);                                                  \
        else if (m_device)                                                                                        \
            m_device->Set##Name(start, data, count);                                                              \
    }
KV_GRAPHIC_DIRECT_UPLOAD(VertexShaderConstantF, float)
KV_GRAPHIC_DIRECT_UPLOAD(VertexShaderConstantI, int32_t)
KV_GRAPHIC_DIRECT_UPLOAD(VertexShaderConstantB, int32_t)
KV_GRAPHIC_DIRECT_UPLOAD(PixelShaderConstantF, float)
KV_GRAPHIC_DIRECT_UPLOAD(PixelShaderConstantI, int32_t)
KV_GRAPHIC_DIRECT_UPLOAD(PixelShaderConstantB, int32_t)
#undef KV_GRAPHIC_DIRECT_UPLOAD

void GraphicDevice::SetPixelConstantById(uint32_t constantId, const float* value) {
    const int32_t reg = m_currentPixelShader ? m_currentPixelShader->GetRegister(constantId) : -1;
    // -1 reads as a register far outside the file, so the range check drops it.
    SetPixelShaderConstantsF(static_cast<uint32_t>(reg), value, 1);
}

void GraphicDevice::SetPixelScalarById(uint32_t constantId, float v) {
    const float value[4] = {v, v, v, v};
    SetPixelConstantById(constantId, value);
}

void GraphicDevice::SetPixelShaderObject(const EngineShaderObject* shader) {
    m_currentPixelShader = shader ? &shader->GetConstantMap() : nullptr;
    if (shader)
        shader->BindPixel(*this);
    else
        SetPixelShader(nullptr);
}

void GraphicDevice::SetVertexShaderObject(const EngineShaderObject* shader) {
    m_currentVertexShader = shader ? &shader->GetConstantMap() : nullptr;
    if (shader)
        shader->BindVertex(*this);
    else
        SetVertexShader(nullptr);
}

void GraphicDevice::SetPixelShaderByIndex(uint32_t index) {
    SetPixelShaderObject(m_shaderTable ? m_shaderTable->GetBuiltInPixelShader(index) : nullptr);
}

void GraphicDevice::SetVertexShaderByIndex(uint32_t index) {
    SetVertexShaderObject(m_shaderTable ? m_shaderTable->GetBuiltInVertexShader(index) : nullptr);
}

} // namespace Graphic
