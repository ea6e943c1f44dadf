#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv/launcher/surface.h"
#include "qv/launcher/uistate.h"
#include "qv/launcher/widgetcontainer.h"

using qv::launcher::Rect;
using qv::launcher::Surface;
using qv::launcher::Widget;
using qv::launcher::WidgetContainer;

namespace {

// A widget that records its hooks and where it was drawn.
class RecordingWidget : public Widget {
public:
    RecordingWidget(int32_t width, int32_t height)
    {
        SetRect(Rect{0, 0, width, height});
        SetInteractive(true);
    }
    void DrawContent(Surface&) override { drawnAt.push_back(GetAbsoluteRect()); }
    void DrawContentTiled(Surface& surface, int32_t, int32_t) override { DrawContent(surface); }
    void OnHover(int32_t, int32_t) override { hooks += "hover;"; }
    void OnPress(int32_t, int32_t) override { hooks += "press;"; }
    void OnRelease(int32_t, int32_t) override { hooks += "release;"; }
    void OnClick(int32_t, int32_t) override { hooks += "click;"; }
    void OnMouseOut() override { hooks += "out;"; }
    void Animate(bool on) { on ? StartAnimating() : StopAnimating(); }

    std::vector<Rect> drawnAt;
    std::string hooks;
};

struct RecordingCallback : WidgetContainer::ClickCallback {
    void OnClick(Widget* clicked, int index) override { clicks.push_back({clicked, index}); }
    std::vector<std::pair<Widget*, int>> clicks;
};

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { qv::launcher::InstallRedrawCounter(&counter); }
    void TearDown() override { qv::launcher::InstallRedrawCounter(nullptr); }
    qv::launcher::RedrawCounter counter;
    Surface surface{8, 8};
};

TEST_F(WidgetTest, FadesEndExactlyOnTheirTarget)
{
    struct Case {
        float start, target, step;
        bool up;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f, true, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {0.0f, 0.6f, 0.25f, true, {0.25f, 0.5f, 0.6f, 0.6f}},
        {1.0f, 0.0f, 0.25f, false, {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
        {0.995f, 0.0f, 0.5f, false, {0.5f, 0.0f, 0.0f}}, // snapped to 1 before the step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.target);
        RecordingWidget w(4, 4);
        w.SetAlpha(c.start);
        c.up ? w.FadeIn(c.target, c.step) : w.FadeOut(c.target, c.step);
        for (float value : c.expected) {
            w.Draw(surface);
            EXPECT_FLOAT_EQ(w.GetAlpha(), value);
        }
        EXPECT_EQ(w.GetFadeMode(), 0);
    }
}

TEST_F(WidgetTest, EffectiveAlphaSnapsNearTheEnds)
{
    const std::pair<float, float> cases[] = {{0.995f, 1.0f}, {0.005f, 0.0f}, {0.5f, 0.5f}, {0.99f, 0.99f}, {0.01f, 0.01f}};
    for (auto [in, out] : cases)
        EXPECT_FLOAT_EQ(qv::launcher::EffectiveAlpha(in), out) << in;
    EXPECT_EQ(qv::launcher::ConstantAlpha(0.5f), 127);
    EXPECT_EQ(qv::launcher::ConstantAlpha(2.0f), 255);
}

TEST_F(WidgetTest, MovesReachTheirTarget)
{
    RecordingWidget w(4, 4);
    w.SetPosition(5, 7);
    w.MoveBy(10, 0, 3);
    EXPECT_TRUE(w.IsMoving());
    for (int i = 0; i < 5 && w.IsMoving(); ++i)
        w.Draw(surface);
    EXPECT_FALSE(w.IsMoving());
    EXPECT_EQ(w.GetRect(), (Rect{15, 7, 4, 4}));

    // Without frames the move happens at once instead of dividing by zero.
    for (int frames : {0, -2}) {
        w.MoveBy(-3, 4, frames);
        EXPECT_FALSE(w.IsMoving());
    }
    EXPECT_EQ(w.GetRect(), (Rect{9, 15, 4, 4}));
    w.Draw(surface);
    EXPECT_EQ(w.GetRect(), (Rect{9, 15, 4, 4}));
}

TEST_F(WidgetTest, HitTestIsInclusiveAndClickNeedsPressAndReleaseInside)
{
    RecordingWidget w(10, 10);
    w.SetPosition(10, 20);
    EXPECT_TRUE(w.Contains(10, 20));
    EXPECT_TRUE(w.Contains(20, 30));
    EXPECT_FALSE(w.Contains(21, 30));
    EXPECT_FALSE(w.Contains(9, 20));

    EXPECT_TRUE(w.OnMouseDown(12, 22));
    EXPECT_FALSE(w.OnMouseUp(50, 50));
    EXPECT_EQ(w.hooks, "press;release;");
    EXPECT_FALSE(w.WasClicked());

    w.hooks.clear();
    EXPECT_TRUE(w.OnMouseDown(12, 22));
    EXPECT_TRUE(w.OnMouseUp(20, 30));
    EXPECT_EQ(w.hooks, "press;release;click;hover;");
    EXPECT_TRUE(w.WasClicked());

    // A disabled or hidden widget takes nothing.
    w.hooks.clear();
    w.Disable();
    EXPECT_FALSE(w.OnMouseDown(12, 22));
    w.Enable();
    w.SetVisible(false);
    EXPECT_FALSE(w.OnMouseMove(12, 22));
    EXPECT_EQ(w.hooks, "");
}

TEST_F(WidgetTest, ContainerRoutesLastFirstAndDeliversClicksWhileDrawing)
{
    WidgetContainer container;
    container.SetRect(Rect{100, 50, 200, 200});
    auto* below = new RecordingWidget(20, 20);
    auto* above = new RecordingWidget(20, 20);
    auto* silent = new RecordingWidget(5, 5);
    RecordingCallback callback;
    container.Add(below, 0, 0, &callback);
    container.Add(above, 10, 10, &callback);
    container.Add(silent, 100, 100, nullptr);

    // Overlap at (115, 65): the one added last takes it, the other loses its hover.
    EXPECT_TRUE(container.OnMouseMove(105, 55));
    EXPECT_TRUE(below->IsHovered());
    EXPECT_TRUE(container.OnMouseMove(115, 65));
    EXPECT_TRUE(above->IsHovered());
    EXPECT_FALSE(below->IsHovered());
    EXPECT_EQ(below->hooks, "hover;out;");

    EXPECT_TRUE(container.OnMouseDown(115, 65));
    EXPECT_TRUE(container.OnMouseUp(115, 65));
    EXPECT_TRUE(above->WasClicked());
    EXPECT_TRUE(callback.clicks.empty()); // delivered while drawing, not on release
    container.Draw(surface);
    ASSERT_EQ(callback.clicks.size(), 1u);
    EXPECT_EQ(callback.clicks[0], (std::pair<Widget*, int>{above, 1}));
    EXPECT_FALSE(above->WasClicked());
    ASSERT_FALSE(above->drawnAt.empty());
    EXPECT_EQ(above->drawnAt.back(), (Rect{110, 60, 20, 20}));

    // Without a callback the click stays until someone clears it.
    container.OnMouseDown(201, 151);
    container.OnMouseUp(201, 151);
    container.Draw(surface);
    EXPECT_TRUE(silent->WasClicked());
    EXPECT_TRUE(container.WasClicked());
    container.ClearClicked();
    EXPECT_FALSE(silent->WasClicked());

    // Moving the container moves every child's drawn position.
    container.SetPosition(0, 0);
    container.Draw(surface);
    EXPECT_EQ(above->drawnAt.back(), (Rect{10, 10, 20, 20}));
    EXPECT_EQ(container.ContentHeight(), 105);

    container.RemoveAt(2);
    EXPECT_EQ(silent->GetParent(), nullptr);
    EXPECT_EQ(container.Count(), 2);
    delete silent;
}

TEST_F(WidgetTest, RedrawCounterFollowsAnimatingWidgets)
{
    auto* a = new RecordingWidget(4, 4);
    RecordingWidget b(4, 4);
    a->Animate(true);
    a->Animate(true);
    b.RequestRedrawOnce();
    EXPECT_EQ(counter.Get(), 2);
    b.Draw(surface); // the redraw-once unit goes after one draw
    EXPECT_EQ(counter.Get(), 1);
    a->SetVisible(false); // hiding releases it
    EXPECT_EQ(counter.Get(), 0);
    a->SetVisible(true);
    a->Animate(true);
    delete a; // so does destruction
    EXPECT_EQ(counter.Get(), 0);
    counter.Lower();
    EXPECT_EQ(counter.Get(), 0);
}

} // namespace
