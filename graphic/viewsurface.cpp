#include "graphic/viewsurface.h"

namespace Graphic {

SmallArray<ViewSurface*>& GetViewSurfaces() {
    static SmallArray<ViewSurface*>* s_surfaces = new SmallArray<ViewSurface*>;
    return *s_surfaces;
}

} // namespace Graphic
