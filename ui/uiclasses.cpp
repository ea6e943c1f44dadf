#include "ui/uiclasses.h"

namespace UI {

void RegisterClasses() {
    // No UI class is built yet; the list grows with them.
}

} // namespace UI
