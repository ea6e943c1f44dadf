#include "demopage.h"

#include "platform/gui2d/pngimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "qv/launcher/animation.h"
#include "qv/launcher/button.h"
#include "qv/launcher/checkbox.h"
#include "qv/launcher/dropdown.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/label.h"
#include "qv/launcher/loadingbar.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/scrolledcontainer.h"
#include "qv/launcher/surface.h"

namespace LauncherDemo {

namespace Gui = Platform::Gui2d;
using namespace qv::launcher;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};
using Shader = Rgba (*)(int x, int y, int w, int h);

bool WriteShadedPng(const std::string& path, int w, int h, Shader shade)
{
    return Platform::Gui2d::WriteRgbaPng(path, w, h, [&](int32_t y, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = shade(x, y, w, h);
            row[size_t(x) * 4 + 0] = c.r;
            row[size_t(x) * 4 + 1] = c.g;
            row[size_t(x) * 4 + 2] = c.b;
            row[size_t(x) * 4 + 3] = c.a;
        }
    });
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// A rounded pill with a vertical shade, transparent outside.
Rgba Pill(int x, int y, int w, int h, Rgba top, Rgba bottom)
{
    const float r = float(h) / 2.0f;
    const float cx = x < r ? r : (x > w - r ? float(w) - r : float(x) + 0.5f);
    const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - r;
    const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
    const float t = float(y) / float(h - 1);
    return Rgba{uint8_t(top.r + (bottom.r - top.r) * t), uint8_t(top.g + (bottom.g - top.g) * t),
                uint8_t(top.b + (bottom.b - top.b) * t), uint8_t(255.0f * coverage)};
}

} // namespace

bool WriteDemoData(const std::string& folder)
{
    const std::string d = folder + "/data/default/";
    bool ok = true;
    ok &= WriteShadedPng(d + "pages/demo/background.png", kWidth, kHeight, [](int x, int y, int w, int h) {
        return Rgba{uint8_t(20 + 40 * x / w), uint8_t(30 + 60 * y / h), uint8_t(90 + 100 * y / h), 255};
    });
    ok &= WriteShadedPng(d + "pages/demo/button-normal.png", 120, 36, [](int x, int y, int w, int h) {
        return Pill(x, y, w, h, Rgba{70, 130, 220, 255}, Rgba{30, 70, 160, 255});
    });
    ok &= WriteShadedPng(d + "pages/demo/button-over.png", 120, 36, [](int x, int y, int w, int h) {
        return Pill(x, y, w, h, Rgba{120, 180, 255, 255}, Rgba{60, 110, 210, 255});
    });
    ok &= WriteShadedPng(d + "pages/demo/button-down.png", 120, 36, [](int x, int y, int w, int h) {
        return Pill(x, y, w, h, Rgba{20, 50, 120, 255}, Rgba{40, 90, 180, 255});
    });
    ok &= WriteShadedPng(d + "pages/common/checkbox-off.png", 18, 18, [](int x, int y, int w, int h) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        return edge ? Rgba{230, 230, 240, 255} : Rgba{40, 40, 60, 200};
    });
    ok &= WriteShadedPng(d + "pages/common/checkbox-on.png", 18, 18, [](int x, int y, int w, int h) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        const bool tick = std::abs((x - 4) - (h - 5 - y)) < 2 && x >= 4 && x < w - 3;
        return edge ? Rgba{230, 230, 240, 255} : tick ? Rgba{120, 230, 120, 255} : Rgba{40, 40, 60, 200};
    });
    ok &= WriteText(d + "pages/demo/button.but",
                    "normal=data\\default\\pages\\demo\\button-normal.png\n"
                    "over=data\\default\\pages\\demo\\button-over.png\n"
                    "down=data\\default\\pages\\demo\\button-down.png\n"
                    "text=Demo.Play\nnormaltext=255,255,255\novertext=255, 240,160\ndowntext=200,200,200\n");
    ok &= WriteText(d + "pages/common/checkbox-unchecked.but", "normal=data\\default\\pages\\common\\checkbox-off.png\n");
    ok &= WriteText(d + "pages/common/checkbox-checked.but", "normal=data\\default\\pages\\common\\checkbox-on.png\n");
    ok &= WriteText(d + "pages/demo/spinner.ani",
                    "looping=yes\ndata\\default\\pages\\demo\\button-normal.png 250 alpha\n");
    ok &= WriteText(d + "loc/en-US_loc.txt", "Demo.Play Play\nDemo.Title Widget demo\n");
    // Drop-down pieces.
    for (const char* look : {"out", "over"})
        for (const char* part : {"left", "center", "right"}) {
            const bool centre = part[0] == 'c';
            const Shader shade = look[1] == 'v' ? Shader([](int, int y, int, int h) {
                return Rgba{uint8_t(255 - 30 * y / h), uint8_t(255 - 30 * y / h), 255, 255};
            })
                                                : Shader([](int, int y, int, int h) {
                                                      return Rgba{uint8_t(225 - 30 * y / h), uint8_t(228 - 30 * y / h), 235, 255};
                                                  });
            ok &= WriteShadedPng(d + "dropdown/select-" + part + "-" + look + "-flat.png", centre ? 8 : 6, 26, shade);
        }
    struct RowLook {
        const char* name;
        Rgba colour;
    };
    for (const RowLook& look : {RowLook{"out", {245, 245, 250, 255}}, RowLook{"selected", {120, 170, 240, 255}},
                                RowLook{"over", {210, 225, 250, 255}}})
        for (const char* part : {"left", "mid", "right"}) {
            static Rgba theColour;
            theColour = look.colour;
            ok &= WriteShadedPng(d + "dropdown/list-item-" + look.name + "-" + part + ".png", 4, 20,
                                 [](int, int y, int, int h) {
                                     Rgba c = theColour;
                                     if (y == h - 1)
                                         c = Rgba{200, 200, 210, 255};
                                     return c;
                                 });
        }
    ok &= WriteShadedPng(d + "dropdown/list-item-scroll-drag.png", 12, 24,
                         [](int, int, int, int) { return Rgba{150, 160, 190, 255}; });
    ok &= WriteShadedPng(d + "dropdown/list-item-scroll-track.png", 12, 4,
                         [](int x, int, int, int) { return Rgba{60, 60, 70, uint8_t(x > 3 && x < 8 ? 255 : 120)}; });
    ok &= WriteShadedPng(d + "dropdown/scroll-arrow.png", 12, 12,
                         [](int x, int y, int, int) { return Rgba{90, 100, 130, uint8_t(std::abs(x - 6) <= y / 2 ? 255 : 60)}; });
    ok &= WriteText(d + "dropdown/list_item_scroll_up.but", "normal=data\\default\\dropdown\\scroll-arrow.png\n");
    ok &= WriteText(d + "dropdown/list_item_scroll_down.but", "normal=data\\default\\dropdown\\scroll-arrow.png\n");
    // Loading bar and scroll bar pieces.
    ok &= WriteShadedPng(d + "loadingbar/progressbar-mini-left.png", 10, 14,
                         [](int x, int y, int w, int h) { return Pill(x + w, y, 2 * w, h, {90, 90, 100, 255}, {50, 50, 60, 255}); });
    ok &= WriteShadedPng(d + "loadingbar/progressbar-mini-right.png", 10, 14,
                         [](int x, int y, int w, int h) { return Pill(x, y, 2 * w, h, {90, 90, 100, 255}, {50, 50, 60, 255}); });
    ok &= WriteShadedPng(d + "loadingbar/progressbar-mini-center-empty.png", 8, 14,
                         [](int, int y, int, int h) { return Rgba{uint8_t(90 - 40 * y / h), uint8_t(90 - 40 * y / h), 100, 255}; });
    ok &= WriteShadedPng(d + "loadingbar/progressbar-mini-center-full.png", 8, 14,
                         [](int, int y, int, int h) { return Rgba{80, uint8_t(220 - 80 * y / h), 90, 255}; });
    for (const char* name : {"top", "middle", "bottom"})
        ok &= WriteShadedPng(d + "scroll/tos-scrollbar-track-" + name + ".png", 6, 10,
                             [](int, int, int, int) { return Rgba{30, 30, 40, 160}; });
    ok &= WriteShadedPng(d + "scroll/tos-scrollbar-drag-out.png", 12, 30,
                         [](int x, int y, int w, int h) { return Pill(y, x, h, w, {200, 200, 220, 255}, {150, 150, 180, 255}); });
    ok &= WriteShadedPng(d + "scroll/tos-scrollbar-drag-over.png", 12, 30,
                         [](int x, int y, int w, int h) { return Pill(y, x, h, w, {255, 255, 255, 255}, {200, 200, 230, 255}); });
    ok &= WriteText(folder + "/lang.txt", "en-US\n");
    return ok;
}

DemoPage::DemoPage()
{
    myName = "DemoPage";
    myX = 40;
    myY = 40;
    myWidth = kWidth;
    myHeight = kHeight;
}

DemoPage::~DemoPage()
{
    myRoot.DeleteChildren();
}

void DemoPage::Init(PagedComponent* window)
{
    myTitleFont = std::make_unique<Font>("Verdana", Font::kBold, 20, "en");
    myTextFont = std::make_unique<Font>("Arial", 0, 14, "en");
    myRoot.SetRect(Rect{0, 0, kWidth, kHeight});
    myRoot.Add(new Image(ResolveImagePath("pages\\demo\\background.png").GetBuffer(), false), 0, 0);
    myRoot.Add(new Label(u"Widget demo", myTitleFont.get(), Gui::MakeColor(255, 255, 255)), 20, 14);
    myRoot.Add(new Label(u"A label in gold over the gradient", myTextFont.get(), Gui::MakeColor(255, 220, 120)), 20,
               52);
    auto* faded = new Label(u"A label faded to 40 %", myTextFont.get(), Gui::MakeColor(255, 255, 255));
    faded->SetAlpha(0.4f);
    myRoot.Add(faded, 20, 74);
    myRoot.Add(new WrapLabel(300, myTextFont.get(),
                             u"A wrapped label breaks its text at blanks and line feeds.\nA second paragraph "
                             u"follows the line feed.",
                             Gui::MakeColor(220, 230, 255)),
               20, 100);
    Button* normal = LoadButton(ResolveImagePath("pages\\demo\\button.but").GetBuffer());
    Button* over = LoadButton(ResolveImagePath("pages\\demo\\button.but").GetBuffer());
    myRoot.Add(normal, 20, 190, this);
    myRoot.Add(over, 160, 190, this);
    auto* check = new CheckBox;
    myRoot.Add(check, 300, 199, this);
    auto* checkLabel = new Label(u"Remember me", myTextFont.get(), Gui::MakeColor(255, 255, 255));
    checkLabel->SetLinkedCheckBox(check);
    checkLabel->SetInteractive(true);
    myRoot.Add(checkLabel, 326, 199, this);
    myRoot.Add(Animation::LoadPicture(ResolveImagePath("pages\\demo\\spinner.ani").GetBuffer()), 460, 190);

    myDropDown = new DropDown(220, window, 216, 100);
    myDropDown->SetPrompt(u"Choose a country");
    for (const char16_t* country : {u"Austria", u"Belgium", u"Canada", u"Denmark", u"Estonia", u"Finland",
                                    u"France", u"Germany", u"Greece", u"Hungary", u"Ireland", u"Italy"})
        myDropDown->AddItem(country);
    myRoot.Add(myDropDown, 20, 250, this);

    auto* unchecked = new CheckBox;
    myRoot.Add(unchecked, 300, 160, this);
    myRoot.Add(new Label(u"Save games online", myTextFont.get(), Gui::MakeColor(255, 255, 255)), 326, 160);
    Button* disabled = LoadButton(ResolveImagePath("pages\\demo\\button.but").GetBuffer());
    disabled->Disable();
    disabled->SetAlpha(0.5f);
    myRoot.Add(disabled, 520, 140, this);
    myRoot.Add(new Label(u"Version 1.0.0", myTextFont.get(), Gui::MakeColor(180, 190, 220)), 560, 418);

    auto* bar = new LoadingBar;
    bar->myProgress = 0.5f;
    myRoot.Add(bar, 20, 400);

    myScrolled = new ScrolledContainer;
    myRoot.Add(myScrolled, 360, 250);
    myScrolled->SetRect(Rect{360, 250, 300, 150});
    myScrolled->Add(new WrapLabel(250, myTextFont.get(),
                                  u"Terms of service. These lines stand in for a long text that scrolls behind "
                                  u"the clipping rectangle of the scrolled container. The thumb on the right "
                                  u"shows where the view is. The wheel moves it by a view's share of the "
                                  u"content; dragging the thumb moves it directly. More text follows so that "
                                  u"there is something to scroll: one, two, three, four, five, six, seven, "
                                  u"eight, nine, ten, eleven, twelve, thirteen, fourteen, fifteen.",
                                  Gui::MakeColor(255, 255, 255)),
                    0, 0);
    myScrolled->Add(new Image(ResolveImagePath("pages\\demo\\button-over.png").GetBuffer(), true), 20, 190);
    myScrolled->SetScroll(0.5f);

    // Hover the second button so both looks show.
    over->OnMouseMove(170, 200);
}

void DemoPage::OnEnter(PagedComponent*, Page*)
{
    // Open the drop-down with a selection, as a user would.
    myDropDown->GetList()->SelectByPrefix("FR");
    myDropDown->OnMouseMove(30, 260);
    myDropDown->OnMouseDown(30, 260);
    myDropDown->OnMouseUp(30, 260);
    myDropDown->OnMouseMove(-100, -100);
    auto* check = static_cast<CheckBox*>(myRoot.GetAt(7));
    if (!check->IsChecked()) {
        check->OnMouseDown(305, 204);
        check->OnMouseUp(305, 204);
        check->ClearClicked();
    }
}

void DemoPage::Paint(Surface& surface)
{
    myRoot.Draw(surface);
}

void DemoPage::OnMouseMove(int32_t x, int32_t y)
{
    myRoot.OnMouseMove(x, y);
}

bool DemoPage::OnMouseDown(int32_t x, int32_t y)
{
    return myRoot.OnMouseDown(x, y);
}

void DemoPage::OnMouseUp(int32_t x, int32_t y)
{
    myRoot.OnMouseUp(x, y);
}

bool DemoPage::OnMouseWheel(int32_t delta)
{
    return myRoot.OnMouseWheel(delta);
}

void DemoPage::OnClick(Widget*, int)
{
    ++myClicks;
}

} // namespace LauncherDemo
