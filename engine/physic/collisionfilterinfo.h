#pragma once
// The collision filter of a query or body: one 32-bit word (layer in bits 0-5, system
// group in bits 16-31) and what the filter is attached to (kind 0: nothing).

#include <cstdint>

class CollisionFilterInfo {
public:
    static constexpr uint32_t kLayerMask = 0x3Fu;
    static constexpr uint32_t kSystemGroupShift = 16;
    static constexpr uint32_t kSystemGroupMask = 0xFFFF0000u;

    CollisionFilterInfo() = default;

    uint32_t GetWord() const { return m_word; }
    void SetWord(uint32_t word) { m_word = word; }
    // Bits 0-5; the other bits stay.
    void SetLayer(uint32_t layer) { m_word = (m_word & ~kLayerMask) | (layer & kLayerMask); }
    uint32_t GetLayer() const { return m_word & kLayerMask; }
    // Bits 16-31; the other bits stay.
    void SetSystemGroup(uint32_t group) {
        m_word = (m_word & ~kSystemGroupMask) | ((group & 0xFFFFu) << kSystemGroupShift);
    }
    uint32_t GetSystemGroup() const { return m_word >> kSystemGroupShift; }

    // Kind 0 with no object: detached.
    void Attach(int32_t kind, void* object) {
        m_attachmentKind = kind;
        m_attachment = object;
    }
    int32_t GetAttachmentKind() const { return m_attachmentKind; }
    void* GetAttachment() const { return m_attachment; }

private:
    uint32_t m_word = 0;
    int32_t m_attachmentKind = 0;
    void* m_attachment = nullptr;
};
