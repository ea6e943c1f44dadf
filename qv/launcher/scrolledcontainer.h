#pragma once
// A container whose content scrolls vertically behind a clipping rectangle, with a
// drawn scroll bar (track, thumb) on its right. Layout is in the container's relative
// coordinates; drawing and the mouse go through its absolute position.

#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {

class Image;

class ScrolledContainer : public WidgetContainer {
public:
    static constexpr int32_t kScrollBarGap = 20;

    ScrolledContainer();
    ~ScrolledContainer() override;

    // Clamped to 0..1 (NaN is 0).
    void SetScroll(float position);
    float GetScroll() const { return myScroll; }
    // The pixels the content is moved up by.
    int32_t ScrollOffset();

    void SetAlpha(float alpha) override;
    bool FadeIn(float target, float step) override;
    bool FadeOut(float target, float step) override;
    void SetRect(const Rect& rect) override;
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;
    bool OnMouseWheel(int32_t delta) override;

    const Rect& GetViewRect() const { return myView; }
    int32_t GetThumbY() const { return myThumbY; }
    bool IsDraggingThumb() const { return myDragging; }

private:
    // The thumb's travel below the view's top; 0 or less when the view is not taller
    // than the thumb.
    int32_t ThumbTravel() const;
    void PositionFromThumb();
    bool OnThumb(int32_t relativeX, int32_t relativeY) const;
    // The parent's absolute origin: relative + origin = absolute.
    void Origin(int32_t& x, int32_t& y);

    Rect myView;
    Rect myFull;
    float myScroll = 0.0f;
    bool myDragging = false;
    int32_t myDragOffset = 0;
    bool myThumbHovered = false;
    int32_t myTrackX = 0;
    int32_t myThumbX = 0;
    int32_t myThumbY = 0;
    Image* myTrackTop;
    Image* myTrackMiddle;
    Image* myTrackBottom;
    Image* myThumb;
    Image* myThumbOver;
};

} // namespace qv::launcher
