// GraphicDevice: the default device states, the state snapshot and the default state block.
#include "graphic/graphicdevice.h"
#include "graphic/shaderlibrary.h"

#include <bit>
#include <cstring>

namespace Graphic {

namespace Dx9 = Platform::D3d9;

namespace {

struct DefaultRenderState {
    uint32_t state;
    uint32_t value;
};
constexpr uint32_t DefaultFloat(float f) { return std::bit_cast<uint32_t>(f); }

// In the order they are applied.
constexpr DefaultRenderState kDefaultRenderStates[] = {
    {7, 1}, {8, 3}, {14, 1}, {15, 0}, {19, 2}, {20, 1}, {22, 3}, {23, 4}, {24, 0}, {25, 8}, {27, 0}, {52, 0},
    {53, 1}, {54, 1}, {55, 1}, {56, 8}, {57, 0}, {58, 0xFFFFFFFFu}, {59, 0xFFFFFFFFu},
    {128, 0}, {129, 0}, {130, 0}, {131, 0}, {132, 0}, {133, 0}, {134, 0}, {135, 0},
    {152, 0}, {154, DefaultFloat(64.0f)}, {155, DefaultFloat(1.0f)}, {156, 0}, {161, 1}, {162, 0xFFFFFFFFu},
    {166, DefaultFloat(64.0f)}, {168, 15}, {171, 1}, {174, 0}, {175, DefaultFloat(0.0f)},
    {178, DefaultFloat(1.0f)}, {179, DefaultFloat(1.0f)}, {185, 0}, {186, 1}, {187, 1}, {188, 1}, {189, 8},
    {190, 15}, {191, 15}, {192, 15}, {193, 0xFFFFFFFFu}, {195, DefaultFloat(0.0f)},
    {198, 0}, {199, 0}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0},
    {206, 0}, {207, 2}, {208, 1}, {209, 1}, {194, 0}, {26, 0}, {163, 0}, {172, 3}, {173, 1},
    {180, DefaultFloat(0.0f)}, {181, DefaultFloat(0.0f)}, {182, DefaultFloat(1.0f)}, {183, DefaultFloat(0.0f)},
    {184, 0}, {176, 0}, {9, 2}, {16, 1}, {28, 0}, {29, 0}, {34, 0}, {35, 0}, {36, DefaultFloat(0.0f)},
    {37, DefaultFloat(1.0f)}, {38, DefaultFloat(1.0f)}, {48, 0}, {60, 0xFFFFFFFFu}, {136, 1}, {137, 1},
    {139, 0}, {140, 0}, {141, 1}, {142, 1}, {143, 0}, {145, 1}, {146, 2}, {147, 0}, {148, 0}, {151, 0},
    {157, 0}, {158, DefaultFloat(1.0f)}, {159, DefaultFloat(0.0f)}, {160, DefaultFloat(0.0f)}, {165, 1},
    {167, 0}, {170, DefaultFloat(0.0f)},
};
static_assert(sizeof kDefaultRenderStates / sizeof kDefaultRenderStates[0] == 103);

// Sampler states in the order they are applied.
constexpr uint32_t kDefaultSamplerOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

struct DefaultStageState {
    uint32_t type;
    uint32_t stage0;
    uint32_t others;  // ~0u: the stage number
};
constexpr DefaultStageState kDefaultStageStates[] = {
    {1, 4, 1}, {2, 2, 2}, {3, 1, 1}, {4, 2, 1}, {5, 2, 2}, {6, 1, 1}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0},
    {10, 0, 0}, {11, 0, ~0u}, {22, 0, 0}, {23, 0, 0}, {24, 0, 0}, {26, 1, 1}, {27, 1, 1}, {28, 1, 1},
    {32, 0, 0},
};

} // namespace

void GraphicDevice::ClearObjectShadows() {
    m_currentPixelShader = nullptr;
    m_currentVertexShader = nullptr;
    std::memset(m_renderTargets, 0, sizeof m_renderTargets);
    m_depthStencil = nullptr;
    m_viewport = Dx9::Viewport{};
    m_scissor = Dx9::Rect{};
    std::memset(m_textures, 0, sizeof m_textures);
    std::memset(m_streamBuffers, 0, sizeof m_streamBuffers);
    std::memset(m_streamOffsets, 0, sizeof m_streamOffsets);
    std::memset(m_streamStrides, 0, sizeof m_streamStrides);
    m_indices = nullptr;
    m_vertexDeclaration = nullptr;
}

void GraphicDevice::UploadAllConstants() {
    UploadVertexShaderConstantF(0, m_vsFloat[0], 256);
    UploadVertexShaderConstantI(0, m_vsInt[0], 16);
    UploadVertexShaderConstantB(0, m_vsBool, 16);
    UploadPixelShaderConstantF(0, m_psFloat[0], 224);
    UploadPixelShaderConstantI(0, m_psInt[0], 16);
    UploadPixelShaderConstantB(0, m_psBool, 16);
}

void GraphicDevice::ApplyDefaultSamplerState(uint32_t sampler, uint32_t state, uint32_t value, bool force) {
    if (!force) {
        m_samplersTouched |= 1u << sampler;
        if (m_samplerStates[sampler][state] == value)
            return;
    }
    if (m_recording)
        m_commandBuffer.RecordSetSamplerState(sampler, state, value);
    else if (m_device)
        m_device->SetSamplerState(sampler, state, value);
    m_samplerStates[sampler][state] = value;
}

void GraphicDevice::ApplyDefaultVertexSamplerState(uint32_t sampler, uint32_t state, uint32_t value, bool force) {
    if (!force && m_vertexSamplerStates[sampler][state] == value)
        return;
    const uint32_t number = Dx9::kVertexTextureSampler0 + sampler;
    if (m_recording)
        m_commandBuffer.RecordSetSamplerState(number, state, value);
    else if (m_device)
        m_device->SetSamplerState(number, state, value);
    m_vertexSamplerStates[sampler][state] = value;
}

void GraphicDevice::ApplyDefaultStates(bool force) {
    m_shaderTable = GetPrimaryShaderLibrary();
    // Only the block's owner records it, and only straight on the device.
    bool beganBlock = false;
    if (force) {
        ClearObjectShadows();
        if (!m_stateBlockOwner && !m_defaultStateBlock && !m_recording && m_device)
            beganBlock = m_device->BeginStateBlock() >= 0;
    }

    for (const DefaultRenderState& rs : kDefaultRenderStates) {
        if (!force && m_renderStates[rs.state] == rs.value)
            continue;
        if (m_recording)
            m_commandBuffer.RecordSetRenderState(rs.state, rs.value);
        else if (m_device)
            m_device->SetRenderState(rs.state, rs.value);
        m_renderStates[rs.state] = rs.value;
    }

    for (uint32_t s = 0; s < 16; ++s) {
        for (uint32_t state : kDefaultSamplerOrder) {
            uint32_t value = 0;
            switch (state) {
            case Dx9::Samp::kAddressU:
            case Dx9::Samp::kAddressV:
            case Dx9::Samp::kAddressW:
                value = Dx9::kTaddressWrap;
                break;
            case Dx9::Samp::kMagFilter:
                value = m_defaultMagFilter;
                break;
            case Dx9::Samp::kMinFilter:
                value = m_defaultMinFilter;
                break;
            case Dx9::Samp::kMipFilter:
                value = Dx9::kTexfLinear;
                break;
            case Dx9::Samp::kMipMapLodBias:
                value = m_mipLodBias;
                break;
            case Dx9::Samp::kMaxAnisotropy:
                value = m_maxAnisotropy;
                break;
            default:
                value = 0;
                break;
            }
            ApplyDefaultSamplerState(s, state, value, force);
        }
    }

    for (uint32_t s = 0; s < 4; ++s) {
        for (uint32_t state : kDefaultSamplerOrder) {
            uint32_t value = 0;
            if (state <= Dx9::Samp::kAddressW)
                value = Dx9::kTaddressWrap;
            else if (state >= Dx9::Samp::kMagFilter && state <= Dx9::Samp::kMipFilter)
                value = Dx9::kTexfLinear;
            else if (state == Dx9::Samp::kMaxAnisotropy)
                value = 1;
            ApplyDefaultVertexSamplerState(s, state, value, force);
        }
    }

    if (force) {
        for (uint32_t stage = 0; stage < 4; ++stage) {
            for (const DefaultStageState& t : kDefaultStageStates) {
                const uint32_t value = stage == 0 ? t.stage0 : (t.others == ~0u ? stage : t.others);
                if (m_recording)
                    m_commandBuffer.RecordSetTextureStageState(stage, t.type, value);
                else if (m_device)
                    m_device->SetTextureStageState(stage, t.type, value);
            }
        }
    }

    for (uint32_t slot = 0; slot < kTextureSlots; ++slot) {
        const uint32_t number = slot < 16 ? slot : Dx9::kVertexTextureSampler0 + slot - 16;
        if (m_recording)
            m_commandBuffer.RecordSetTexture(number, nullptr);
        else if (m_device)
            m_device->SetTexture(number, nullptr);
        m_textures[slot] = nullptr;
    }
    if (m_recording) {
        m_commandBuffer.RecordSetVertexShader(nullptr);
        m_commandBuffer.RecordSetPixelShader(nullptr);
    } else if (m_device) {
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
    }
    m_vertexShader = nullptr;
    m_pixelShader = nullptr;

    if (force) {
        std::memcpy(m_snapshotRenderStates, m_renderStates, sizeof m_renderStates);
        std::memcpy(m_snapshotSamplerStates, m_samplerStates, sizeof m_samplerStates);
        std::memcpy(m_snapshotVertexSamplerStates, m_vertexSamplerStates, sizeof m_vertexSamplerStates);
        if (beganBlock) {
            Dx9::StateBlock* block = nullptr;
            m_device->EndStateBlock(&block);
            m_defaultStateBlock = block;
            // Recording a block captures the calls without applying them: apply it once so
            // the device agrees with the shadows just written.
            if (block)
                block->Apply();
        }
    }

    UploadAllConstants();
}

void GraphicDevice::RestoreDefaultStates() {
    Dx9::StateBlock* block = GetDefaultStateBlock();
    if (!block) {
        // No block (released by a reset that then failed, or never recorded): the forced
        // form gets to the same state without one.
        ApplyDefaultStates(true);
        return;
    }
    ClearObjectShadows();
    std::memcpy(m_renderStates, m_snapshotRenderStates, sizeof m_renderStates);
    std::memcpy(m_vertexSamplerStates, m_snapshotVertexSamplerStates, sizeof m_vertexSamplerStates);
    std::memcpy(m_samplerStates, m_snapshotSamplerStates, sizeof m_samplerStates);
    m_vertexShader = nullptr;
    m_pixelShader = nullptr;
    if (m_recording)
        m_commandBuffer.RecordApplyStateBlock(block);
    else
        block->Apply();
    UploadAllConstants();
    m_shaderTable = GetPrimaryShaderLibrary();
}

} // namespace Graphic
