#pragma once
// Small helpers the launcher's pages share: localized texts, pictures and buttons
// resolved under the data folder and added to a container, caption records, the
// opening tween, and a page's request to switch.

#include <cstdint>

#include "qv/common/str.h"
#include "qv/launcher/button.h"
#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {

class Font;
class Image;
class Page;

// The localized text of a key (the key itself when missing).
const char16_t* LocalText(const char16_t* key);
// The same for an 8-bit key.
qv::common::Str16 LocalText8(const char* key);

// colour from components, red in the low byte.
constexpr uint32_t MakeLabelColour(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// A picture from the data folder ("pages\common\x.png") added at x, y.
Image* AddPageImage(WidgetContainer& container, const char* name, int32_t x, int32_t y, bool alpha = true);
// A button from the data folder's .but file added at x, y with the callback.
Button* AddPageButton(WidgetContainer& container, const char* name, int32_t x, int32_t y,
                      WidgetContainer::ClickCallback* callback);
// A caption of the localized key in font with a colour per state.
Button::Caption* MakePageCaption(const char16_t* key, Font* font, uint32_t normal, uint32_t down, uint32_t out,
                                 uint32_t over);

// Asks the main window to show the named page after this frame's tick.
void RequestPageSwitch(Page& page, const char* name);

// The opening movement of a page: from a rectangle to its bounds within a duration,
// easing out.
struct OpeningTween {
    int32_t myStart[4] = {};
    int32_t myTarget[4] = {};
    uint32_t myDuration = 300;
    uint32_t myStartTick = 0;
    bool myActive = false;

    // Moves the page's bounds one step at now; the end sets the target and stops.
    void Step(Page& page, uint32_t now);
};

// x := previous x + previous width / 2 - width / 2 (halves towards zero), likewise y.
void CentreOnPage(Page& page, const Page& previous);

} // namespace qv::launcher
