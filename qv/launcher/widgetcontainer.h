#pragma once
// A widget holding child widgets at positions relative to itself. Children are drawn
// in the order they were added and hit in reverse; a child's click reaches its
// callback while the container draws (or on DispatchClicks). The container owns its
// children.

#include "qv/common/hybridarray.h"
#include "qv/launcher/widget.h"

namespace qv::launcher {

class WidgetContainer : public Widget {
public:
    class ClickCallback {
    public:
        virtual ~ClickCallback() = default;
        virtual void OnClick(Widget* clicked, int index) = 0;
    };

    struct PositionedWidget {
        Widget* myWidget;
        ClickCallback* myCallback;
        bool operator==(const PositionedWidget&) const = default;
    };

    WidgetContainer() = default;
    ~WidgetContainer() override;

    void SetAlpha(float alpha) override;
    bool FadeIn(float target, float step) override;
    bool FadeOut(float target, float step) override;
    void SetVisible(bool visible) override;
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;
    bool OnMouseWheel(int32_t delta) override;
    bool WasClicked() const override;
    void ClearClicked() override;
    void Disable() override;
    void Enable() override;
    virtual void DeleteChildren();

    void Add(Widget* widget, int32_t x, int32_t y, ClickCallback* callback = nullptr);
    // Detaches the child without deleting it.
    void RemoveAt(int index);
    void DispatchClicks();
    // The lowest child edge below the container's top; 0 without children.
    int32_t ContentHeight();

    int Count() const { return myChildren.Count(); }
    Widget* GetAt(int index) const { return myChildren[index].myWidget; }

protected:
    bool RoutesMouse() const { return myVisible && !myDisabled; }
    // The click of child index to its callback, when it has one.
    void DeliverClick(int index);

    qv::common::HybridArray<PositionedWidget, 9> myChildren;
};

} // namespace qv::launcher
