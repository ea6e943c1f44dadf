#pragma once
// The parent link of a hierarchy node: what the owner hangs from (nothing, a
// whole object or one bone of it), the reference to that parent and the bone.

#include "engine/object/handle.h"

#include <cstdint>

// A bone of a parent's skeleton; empty when it names none.
struct BoneHandle {
    static constexpr int32_t kNoBone = -1;

    Handle skeleton;
    int32_t boneIndex = kNoBone;

    bool IsEmpty() const { return boneIndex == kNoBone; }
    void Release() {
        skeleton.Release();
        boneIndex = kNoBone;
    }
    // A tracked copy: the skeleton handle is remapped when its object is cloned too.
    void CloneInto(BoneHandle* copy) const;
};

class HierarchyHandle {
public:
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindObject = 1;
    static constexpr int32_t kKindBone = 2;

    // Kind 0, null reference, empty bone handle.
    HierarchyHandle() = default;
    HierarchyHandle(const HierarchyHandle&) = delete;
    HierarchyHandle& operator=(const HierarchyHandle&) = delete;
    // Releases the bone handle, then the reference.
    ~HierarchyHandle() { Destroy(); }

    void Destroy() {
        m_bone.Release();
        m_parent.Release();
    }
    // Into the target, or a newly allocated link when none is given; the pair is
    // registered and the reference mapped through the clone context.
    HierarchyHandle* Clone(HierarchyHandle* target) const;

    int32_t GetKind() const { return m_kind; }
    void Set(int32_t kind, const Reference& parent) {
        m_kind = kind;
        m_parent = parent;
    }
    const Reference& GetParent() const { return m_parent; }
    const BoneHandle& GetBone() const { return m_bone; }
    BoneHandle& GetBone() { return m_bone; }

private:
    int32_t m_kind = kKindNone;
    Reference m_parent;
    BoneHandle m_bone;
};
