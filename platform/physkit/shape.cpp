#include "platform/physkit/shape.h"

namespace PhysKit {

void Shape::RemoveReference() const {
    if (--m_referenceCount > 0)
        return;
    const uint32_t size = m_memorySize;
    Shape* self = const_cast<Shape*>(this);
    self->~Shape();
    if (size != 0)
        KitFree(self, size);
}

} // namespace PhysKit
