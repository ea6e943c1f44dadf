#pragma once
// The launcher's widget demo: a page holding every widget kind over a gradient, and
// the data files it draws (pictures, button and animation files, texts) written into
// a folder. The demo program and the page benchmark share it.

#include <memory>
#include <string>

#include "qv/launcher/page.h"
#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {
class CheckBox;
class DropDown;
class Font;
class Label;
class LoadingBar;
class ScrolledContainer;
} // namespace qv::launcher

namespace LauncherDemo {

constexpr int32_t kWidth = 680;
constexpr int32_t kHeight = 440;

// Writes data\default\... and lang.txt under folder; false when a file cannot be written.
bool WriteDemoData(const std::string& folder);

class DemoPage : public qv::launcher::Page, public qv::launcher::WidgetContainer::ClickCallback {
public:
    DemoPage();
    ~DemoPage() override;

    void Init(qv::launcher::PagedComponent* window) override;
    void OnLeave(qv::launcher::PagedComponent*) override {}
    void OnEnter(qv::launcher::PagedComponent* window, qv::launcher::Page* previous) override;
    void Update() override {}
    void Paint(qv::launcher::Surface& surface) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    void OnMouseUp(int32_t x, int32_t y) override;
    bool OnMouseWheel(int32_t delta) override;
    void OnClick(qv::launcher::Widget* clicked, int index) override;

    qv::launcher::WidgetContainer& GetRoot() { return myRoot; }
    int GetClicks() const { return myClicks; }

private:
    qv::launcher::WidgetContainer myRoot;
    std::unique_ptr<qv::launcher::Font> myTitleFont;
    std::unique_ptr<qv::launcher::Font> myTextFont;
    qv::launcher::DropDown* myDropDown = nullptr;
    qv::launcher::ScrolledContainer* myScrolled = nullptr;
    int myClicks = 0;
};

} // namespace LauncherDemo
