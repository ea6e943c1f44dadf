#pragma once
// A check box made of two buttons, one for each state; a click toggles it.

#include "qv/launcher/widget.h"

namespace qv::launcher {

class Button;

class CheckBox : public Widget {
public:
    // From the resolved "pages\common\checkbox-unchecked.but" and "...-checked.but".
    CheckBox();
    // From the given .but paths as they stand.
    CheckBox(const char* uncheckedPath, const char* checkedPath);
    ~CheckBox() override;

    bool IsChecked() const { return myCurrent == myChecked; }
    void SetToggles(bool toggles) { myToggles = toggles; }
    // A linked label's click: the other state, without a click and without restarting
    // the button's picture.
    void ToggleFromLabel();

    void SetVisible(bool visible) override;
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;

    Button* GetCurrentButton() const { return myCurrent; }

private:
    void Build(const char* uncheckedPath, const char* checkedPath);

    Button* myCurrent = nullptr;
    Button* myUnchecked = nullptr;
    Button* myChecked = nullptr;
    bool myToggles = true;
};

} // namespace qv::launcher
