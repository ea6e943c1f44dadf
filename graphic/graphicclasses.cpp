#include "graphic/graphicclasses.h"

namespace Graphic {

void RegisterClasses() {
    // No render class is built yet; the list grows with them.
}

} // namespace Graphic
