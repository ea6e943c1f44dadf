#pragma once
// A drawn button whose look per mouse state comes from a .but file: a picture (image
// or animation) for normal, over, down and out, and an optional localized caption with
// a colour per state.

#include <cstdint>

#include "qv/launcher/widget.h"

namespace qv::launcher {

class Animation;
class Label;

class Button : public Widget {
public:
    struct Caption {
        Label* myNormal = nullptr;
        Label* myDown = nullptr;
        Label* myOut = nullptr;
        Label* myOver = nullptr;
        bool myHidden = false;
    };

    Button();
    ~Button() override;

    // Each takes ownership; the state's previous picture is deleted.
    void SetNormal(Animation* picture);
    void SetOver(Animation* picture);
    void SetDown(Animation* picture);
    void SetOut(Animation* picture);
    // Current := normal.
    void Reset();
    // Takes ownership of the caption's labels.
    void SetCaption(Caption* caption);
    Caption* GetCaption() const { return myCaption; }

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void SetVisible(bool visible) override;
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    void OnHover(int32_t x, int32_t y) override;
    void OnPress(int32_t x, int32_t y) override;
    void OnRelease(int32_t x, int32_t y) override;
    void OnMouseOut() override;

    Animation* GetCurrent() const { return myCurrent; }
    Animation* GetNormal() const { return myNormal; }
    Animation* GetOver() const { return myOver; }
    Animation* GetDown() const { return myDown; }
    Animation* GetOut() const { return myOut; }
    // The caption label of the current state, or null.
    Label* GetCurrentCaptionLabel() const;

private:
    void SetPicture(Animation*& slot, Animation* picture);
    // The previous picture parks, the next one restarts and becomes current.
    void SetCurrent(Animation* picture);
    void DrawCaption(Surface& surface);
    // An out picture that played to its end gives way to normal.
    void AfterDraw();

    Animation* myNormal = nullptr;
    Animation* myOver = nullptr;
    Animation* myOut = nullptr;
    Animation* myDown = nullptr;
    Animation* myCurrent = nullptr;
    Caption* myCaption = nullptr;
};

// A button from a resolved .but path. An unreadable file gives a button without
// pictures, of size 0, and an ERROR line naming the file.
Button* LoadButton(const char* path);

} // namespace qv::launcher
