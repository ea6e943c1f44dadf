#pragma once
// An edit field: the layer's EDIT control, subclassed. It shows a placeholder in plain
// text while empty and unfocused; a password field shows typed text as bullets.

#include <cstdint>

#include "platform/gui2d/surface.h"
#include "qv/launcher/component.h"

namespace qv::launcher {

class Font;
class Widget;

class EditComponent : public Component {
public:
    static constexpr char16_t kPasswordCharacter = 0x2022;

    class IOnEditListener {
    public:
        virtual ~IOnEditListener() = default;
        virtual void OnEdit(EditComponent* edit) = 0;
    };

    // The height becomes the font's cell height. The listener hears only changes after
    // construction (the placeholder's own SetText is not one).
    EditComponent(Component* parent, const char16_t* placeholder, bool password, Font* font,
                  IOnEditListener* listener, int32_t x, int32_t y, int32_t width, int32_t height);
    ~EditComponent() override;

    void SetText(const char16_t* text);
    qv::common::Str16 GetText() const;
    // The part of the image under the field (x, y: the field's place within the image)
    // becomes its background.
    void SetBackground(Widget* image, int32_t x, int32_t y);

    void OnKeyDown(uint32_t) override {}
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnChange() override;
    void Redraw() override {}
    void OnResize() override {}

    bool IsPassword() const { return myPassword; }
    const qv::common::Str16& GetPlaceholder() const { return myPlaceholder; }

    IOnEditListener* myListener = nullptr;
    bool myPassword;
    qv::common::Str16 myPlaceholder;
    uint8_t myRed = 0;
    uint8_t myGreen = 0;
    uint8_t myBlue = 0;
    Platform::Gui2d::Brush* myBackgroundBrush = nullptr;
    Font* myFont;
    Surface* myBackground = nullptr;
};

} // namespace qv::launcher
