#include "platform/physkit/listshape.h"

namespace PhysKit {

ListShape::ListShape(const Shape* const* children, int32_t count, int32_t referencePolicy)
    : Shape(ShapeType::List), m_referencesChildren(referencePolicy == kReferenceIncrement) {
    for (int32_t i = 0; i < count; ++i) {
        m_children.push_back(children[i]);
        if (m_referencesChildren)
            children[i]->AddReference();
    }
}

ListShape::~ListShape() {
    if (m_referencesChildren)
        for (const Shape* child : m_children)
            child->RemoveReference();
}

const Shape* ListShape::GetChild(int32_t key) const {
    return key >= 0 && key < GetChildCount() ? m_children[static_cast<size_t>(key)] : nullptr;
}

} // namespace PhysKit
