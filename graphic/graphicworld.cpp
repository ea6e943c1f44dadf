#include "graphic/graphicworld.h"

namespace Graphic {

void GraphicWorld::Release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

} // namespace Graphic
