#pragma once
// The horizontal progress bar: two caps, an empty middle and the full middle drawn
// over progress x the middle's width.

#include "qv/launcher/widget.h"

namespace qv::launcher {

class Image;

class LoadingBar : public Widget {
public:
    // Width 300 and the left cap's height.
    LoadingBar();
    ~LoadingBar() override;

    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    // The width of the full middle at the progress: clamped to 0..1 (NaN is 0), so more
    // bytes than listed never run the fill past the bar.
    int32_t FilledWidth() const;

    float myProgress = 0.0f;

private:
    Image* myLeft;
    Image* myRight;
    Image* myEmpty;
    Image* myFull;
};

} // namespace qv::launcher
