#include "graphic/viewsettings.h"

namespace Graphic {

ViewSettings* GetEngineViewSettings() {
    static ViewSettings* settings = new ViewSettings;
    return settings;
}

} // namespace Graphic
