#pragma once
// A selection field that opens a pop-up list window: rows with three looks (out, over,
// selected), a scroll bar with buttons and a draggable thumb, the mouse wheel and
// type-ahead. The field is a widget; the list is a window of a class of its own
// ("dropbox0", "dropbox1", ... in construction order).

#include <cstdint>
#include <memory>

#include "qv/common/hybridarray.h"
#include "qv/common/str.h"
#include "qv/launcher/blittable.h"
#include "qv/launcher/component.h"
#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {

class Button;
class Font;
class Image;
class Label;

// A pop-up list window with type-ahead: typed characters within the timeout of each
// other form one prefix.
class ListInterface : public GraphicalComponent {
public:
    static constexpr uint32_t kTypeAheadTimeout = 1000; // milliseconds

    using GraphicalComponent::GraphicalComponent;
    void OnKeyDown(uint32_t key) override;
    virtual void SelectByPrefix(const char* prefix) = 0;

    const qv::common::Str8& GetTypeAhead() const { return myTypeAhead; }

protected:
    qv::common::Str8 myTypeAhead;
    uint32_t myLastKeyTime = 0;
};

class DropDown : public Widget {
public:
    enum State : int32_t {
        kClosed = 0,
        kClosedHovered = 1,
        kClosedPressed = 2,
        kOpen = 3,
        kOpenHovered = 4,
        kOpenPressed = 5,
    };

    class List : public ListInterface, public WidgetContainer::ClickCallback {
    public:
        // parent null: a pop-up window of its own.
        List(Component* parent, int32_t width, int32_t maximumHeight);
        ~List() override;

        virtual void AddItem(const char16_t* text);
        virtual void Layout();
        virtual bool SelectByText(const char16_t* text);
        void SelectByPrefix(const char* prefix) override;
        // The row label set to the selected text; null without a selection.
        virtual Label* GetSelectedLabel();
        virtual void ClearSelection();
        virtual bool TakeSelectionMade();
        virtual bool TakeDismissed();
        const char16_t* GetSelectedText() const;
        void OnClick(Widget* clicked, int index) override;

        void Show() override;
        void Hide() override;
        void Paint(Surface& surface) override;
        void OnMouseDown(int32_t x, int32_t y) override;
        void OnMouseUp(int32_t x, int32_t y) override;
        void OnMouseMove(int32_t x, int32_t y) override;
        void OnMouseWheel(int32_t delta) override;

        // Scrolls by rows, from the current position or from the top; no scrolling when
        // the list is empty or every row is visible.
        void ScrollBy(int32_t rows, bool relative);
        // The row under a point of the list window, or -1.
        int32_t RowAt(int32_t x, int32_t y) const;
        int32_t VisibleRows() const;

        const qv::common::Str8& GetClassName() const { return myClass; }
        int Count() const { return myItems.Count(); }
        float GetScroll() const { return myScroll; }
        int32_t GetSelected() const { return mySelected; }
        int32_t GetHover() const { return myHover; }
        bool HasScrollBar() const { return myHasScrollBar; }
        int32_t GetRowHeight() const;
        const Rect& GetRowsArea() const { return myRowsArea; }
        int32_t GetScrollRange() const { return myScrollRange; }
        int32_t GetThumbTop() const;

    private:
        void PlaceScrollWidgets();
        int32_t TrackTop() const;
        int32_t ThumbTravel() const;

        Image* myOut[3];
        Image* mySelectedLook[3];
        Image* myOver[3];
        Image* myThumb;
        Image* myTrack;
        std::unique_ptr<Font> myFont;
        Label* myRowLabel;
        qv::common::SafeHybridArray<qv::common::Str16, 8> myItems;
        WidgetContainer myScrollWidgets;
        Button* myUp;
        Button* myDown;
        Button* myPageUp;
        Button* myPageDown;
        float myScroll = 0.0f;
        int32_t mySelected = -1;
        int32_t myHover = -1;
        bool myPressed = false;
        bool mySelectionMade = false;
        bool myDismissed = false;
        bool myDragging = false;
        int32_t myDragOffset = 0;
        int32_t myScrollRange = 0;
        bool myHasScrollBar = false;
        Rect myRowsArea;
        int32_t myListWidth;
        int32_t myMaximumHeight;
        qv::common::Str8 myClass;
    };

    // The list window is a child of parent (null: a pop-up).
    DropDown(int32_t width, Component* parent, int32_t listWidth, int32_t listMaximumHeight);
    ~DropDown() override;

    void AddItem(const char16_t* text);
    void SetPrompt(const char16_t* text);
    List* GetList() const { return myList; }
    int32_t GetState() const { return myState; }
    void SetOpensUpward(bool upward) { myOpensUpward = upward; }

    void SetAlpha(float alpha) override;
    void SetPosition(int32_t x, int32_t y) override;
    void SetRect(const Rect& rect) override;
    void SetVisible(bool visible) override;
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    void OnHover(int32_t x, int32_t y) override;
    void OnPress(int32_t x, int32_t y) override;
    void OnClick(int32_t x, int32_t y) override;
    void OnMouseOut() override;

private:
    int32_t myState = kClosed;
    Image* mySlots[6][3] = {};
    int32_t myCentreWidth;
    List* myList;
    bool myOpensUpward = false;
    int32_t myListWidth;
    int32_t myListMaximumHeight;
    std::unique_ptr<Font> myPromptFont;
    Label* myPromptLabel;
    qv::common::Str16 myPrompt;
};

} // namespace qv::launcher
