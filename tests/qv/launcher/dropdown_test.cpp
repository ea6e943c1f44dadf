#include <gtest/gtest.h>

#include <string>

#include "launchertest.h"
#include "qv/launcher/dropdown.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/surface.h"

using LauncherTest::Clock;
using LauncherTest::Picture;
using qv::launcher::DropDown;
using qv::launcher::Rect;

namespace {

class DropDownTest : public LauncherTest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        const char* rowImages[] = {"list-item-out-left", "list-item-out-mid", "list-item-out-right",
                                   "list-item-selected-left", "list-item-selected-mid", "list-item-selected-right",
                                   "list-item-over-left", "list-item-over-mid", "list-item-over-right"};
        for (const char* name : rowImages)
            WritePicture(std::string("data/default/dropdown/") + name + ".png", Picture{4, 20, 0xFF404040u});
        WritePicture("data/default/dropdown/list-item-scroll-drag.png", Picture{12, 16, 0xFFC0C0C0u});
        WritePicture("data/default/dropdown/list-item-scroll-track.png", Picture{12, 4, 0xFF202020u});
        WritePicture("data/default/dropdown/arrow.png", Picture{12, 12, 0xFFFFFFFFu});
        WriteFile("data/default/dropdown/list_item_scroll_up.but", "normal=data/default/dropdown/arrow.png\n");
        WriteFile("data/default/dropdown/list_item_scroll_down.but", "normal=data/default/dropdown/arrow.png\n");
        for (const char* look : {"out", "over"})
            for (const char* part : {"left", "center", "right"})
                WritePicture(std::string("data/default/dropdown/select-") + part + "-" + look + "-flat.png",
                             Picture{6, 24, 0xFF606060u});
    }
};

TEST_F(DropDownTest, StatesFollowTheMouse)
{
    qv::launcher::PagedComponent window;
    DropDown drop(200, &window, 200, 100);
    EXPECT_EQ(drop.GetRect(), (Rect{0, 0, 200, 24}));
    struct Step {
        const char* what;
        int32_t expected;
    };
    const Step steps[] = {{"hover", 1}, {"out", 0}, {"hover", 1}, {"press", 2}, {"hover", 2}, {"click", 4},
                          {"out", 3},   {"hover", 4}, {"press", 5}, {"out", 5}, {"click", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        if (what == "hover")
            drop.OnHover(1, 1);
        else if (what == "out")
            drop.OnMouseOut();
        else if (what == "press")
            drop.OnPress(1, 1);
        else
            drop.OnClick(1, 1);
        EXPECT_EQ(drop.GetState(), step.expected);
        if (what == "click") {
            EXPECT_EQ(drop.GetList()->IsHidden(), step.expected < 3);
        }
    }
}

TEST_F(DropDownTest, ListClassesAreNumberedInConstructionOrder)
{
    DropDown::List first(nullptr, 100, 100);
    DropDown::List second(nullptr, 100, 100);
    const std::string a = first.GetClassName().GetBuffer();
    const std::string b = second.GetClassName().GetBuffer();
    ASSERT_EQ(a.rfind("dropbox", 0), 0u);
    EXPECT_EQ(std::stoi(b.substr(7)), std::stoi(a.substr(7)) + 1);
    EXPECT_EQ(Platform::Gui2d::GetWindowText(first.GetWindow()), Platform::Gui2d::Latin1ToUtf16(a.c_str()));
}

TEST_F(DropDownTest, TypeAheadRestartsAfterASecond)
{
    DropDown::List list(nullptr, 100, 60);
    for (const char16_t* country : {u"France", u"Germany", u"Greece", u"Estonia", u"Spain"})
        list.AddItem(country);
    list.OnKeyDown('G');
    EXPECT_EQ(std::u16string(list.GetSelectedText()), u"Germany");
    Clock() += 1000;
    list.OnKeyDown('E');
    EXPECT_EQ(std::u16string(list.GetSelectedText()), u"Germany"); // "ge" within the timeout
    Clock() += 1001;
    list.OnKeyDown('E');
    EXPECT_EQ(std::u16string(list.GetSelectedText()), u"Estonia"); // a new search at "e"
    EXPECT_STREQ(list.GetTypeAhead().GetBuffer(), "E");
    // Estonia is the fourth of five with three visible: it scrolls as far as it can.
    EXPECT_EQ(list.GetScroll(), 1.0f);
}

TEST_F(DropDownTest, WheelScrollsByRowsWithinBounds)
{
    DropDown::List list(nullptr, 100, 60);
    for (int i = 0; i < 8; ++i)
        list.AddItem((u"item " + std::u16string(1, char16_t(u'0' + i))).c_str());
    EXPECT_TRUE(list.HasScrollBar());
    EXPECT_EQ(list.GetScrollRange(), 100);
    ASSERT_EQ(list.VisibleRows(), 3);
    list.OnMouseWheel(-120);
    EXPECT_FLOAT_EQ(list.GetScroll(), 1.0f / 5.0f);
    EXPECT_EQ(list.RowAt(5, 1), 1);
    for (int i = 0; i < 10; ++i)
        list.OnMouseWheel(-120);
    EXPECT_EQ(list.GetScroll(), 1.0f);
    for (int i = 0; i < 10; ++i)
        list.OnMouseWheel(240);
    EXPECT_EQ(list.GetScroll(), 0.0f);

    // A release on a row selects it and tells the drop-down.
    list.OnMouseDown(5, 25);
    list.OnMouseUp(5, 25);
    EXPECT_EQ(list.GetSelected(), 1);
    EXPECT_TRUE(list.TakeSelectionMade());
    EXPECT_FALSE(list.TakeSelectionMade());
    list.OnMouseDown(-5, 25);
    EXPECT_TRUE(list.TakeDismissed());
}

TEST_F(DropDownTest, ScrollButtonsTrackAndThumb)
{
    DropDown::List list(nullptr, 100, 60);
    for (int i = 0; i < 8; ++i)
        list.AddItem(u"row");
    const int32_t x = 100 - 12 - 1 + 2; // inside the scroll bar column
    const int32_t bottom = 60 - 2;
    list.OnMouseDown(x, bottom); // the down button
    list.OnMouseUp(x, bottom);
    EXPECT_FLOAT_EQ(list.GetScroll(), 1.0f / 5.0f);
    list.OnMouseDown(x, 1); // the up button
    list.OnMouseUp(x, 1);
    EXPECT_EQ(list.GetScroll(), 0.0f);
    // The track below the thumb pages down by the visible rows.
    list.OnMouseDown(x, list.GetThumbTop() + 16 + 2);
    list.OnMouseUp(x, list.GetThumbTop() + 16 + 2);
    EXPECT_FLOAT_EQ(list.GetScroll(), 3.0f / 5.0f);
    // Dragging the thumb to the end of its travel.
    const int32_t top = list.GetThumbTop();
    list.OnMouseDown(x, top + 1);
    list.OnMouseMove(x, top + 1 + 500);
    EXPECT_EQ(list.GetScroll(), 1.0f);
    list.OnMouseUp(x, top + 500);
    list.OnMouseMove(x, 0);
    EXPECT_EQ(list.GetScroll(), 1.0f);
}

TEST_F(DropDownTest, EmptyAndFullyVisibleListsNeverScroll)
{
    DropDown::List empty(nullptr, 100, 60);
    empty.OnMouseWheel(-120);
    empty.ScrollBy(3, true);
    EXPECT_EQ(empty.GetScroll(), 0.0f);
    EXPECT_EQ(empty.RowAt(5, 5), 0);
    empty.OnMouseUp(5, 5); // no item to select
    EXPECT_EQ(empty.GetSelected(), -1);

    DropDown::List few(nullptr, 100, 60);
    few.AddItem(u"one");
    few.AddItem(u"two");
    EXPECT_FALSE(few.HasScrollBar());
    few.OnMouseWheel(-120);
    few.OnKeyDown('T');
    EXPECT_EQ(few.GetScroll(), 0.0f);
    EXPECT_EQ(few.GetSelected(), 1);
    qv::launcher::Surface surface(100, 60);
    few.Paint(surface);
}

} // namespace
