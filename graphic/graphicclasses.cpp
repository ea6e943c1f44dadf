#include "graphic/graphicclasses.h"

#include "app/graphicsoptions.h"

namespace Graphic {

void RegisterClasses() {
    // The render classes, parent before child; the list grows with them.
    GraphicsOptions::RegisterClass();
}

} // namespace Graphic
