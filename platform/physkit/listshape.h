#pragma once
// A list of child shapes in one body; a contact on child i carries shape key i.

#include "platform/physkit/shape.h"

#include <cstdint>
#include <vector>

namespace PhysKit {

class ListShape : public Shape {
public:
    enum ReferencePolicy : int32_t {
        kReferenceIgnore = 0,    // the children are not referenced
        kReferenceIncrement = 1, // one reference per child, removed with the list
    };

    ListShape(const Shape* const* children, int32_t count, int32_t referencePolicy = kReferenceIncrement);
    ~ListShape() override;

    int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
    // Null outside 0..count-1.
    const Shape* GetChild(int32_t key) const;

private:
    std::vector<const Shape*> m_children;
    bool m_referencesChildren;
};

} // namespace PhysKit
