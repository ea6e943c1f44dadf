#pragma once
// A drawable rectangle with a parent, an alpha value, alpha fades and timed moves. The
// position is relative to the parent (to the surface without one); drawing happens at
// the absolute rectangle.

#include <cstdint>

namespace qv::launcher {

class Surface;

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Rect&) const = default;
};

// The alpha handed to drawing: above 0.99 is 1, below 0.01 is 0.
float EffectiveAlpha(float alpha);

class Blittable {
public:
    enum FadeMode : int32_t { kFadeNone = 0, kFadeUp = 1, kFadeDown = 2 };

    Blittable() = default;
    virtual ~Blittable() = default;
    Blittable(const Blittable&) = delete;
    Blittable& operator=(const Blittable&) = delete;

    virtual void Draw(Surface& surface);
    virtual void DrawTiled(Surface& surface, int32_t width, int32_t height);
    virtual void SetAlpha(float alpha);
    virtual bool FadeIn(float target, float step);
    virtual bool FadeOut(float target, float step);
    // Moves by dx, dy over about frames draws; frames below 1 move at once.
    virtual void MoveBy(int32_t dx, int32_t dy, int32_t frames);
    virtual void Offset(int32_t dx, int32_t dy);
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual void SetPosition(int32_t x, int32_t y);
    virtual void SetRect(const Rect& rect);
    virtual Rect GetAbsoluteRect();
    virtual Rect GetRect() const;
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const { return myVisible; }
    virtual void SetParent(Blittable* parent);
    virtual void ClearParent();
    virtual Blittable* GetParent() const { return myParent; }
    virtual void BeginDraw() {}
    virtual void EndDraw() {}
    virtual void DrawContent(Surface& surface) = 0;
    virtual void DrawContentTiled(Surface& surface, int32_t width, int32_t height) = 0;

    float GetAlpha() const { return myAlpha; }
    float GetEffectiveAlpha() const { return EffectiveAlpha(myAlpha); }
    int32_t GetFadeMode() const { return myFadeMode; }
    bool IsMoving() const { return myMoving; }
    bool IsDirty() const { return myDirty; }
    // The hit test: both ends inclusive.
    bool Contains(int32_t x, int32_t y);

protected:
    // One step of the fade and of the move; runs at the start of every draw.
    void Animate();

    int32_t myFadeMode = kFadeNone;
    float myAlpha = 1.0f;
    float myFadeTarget = 0.0f;
    float myFadeStep = 0.0f;
    int32_t myMoveTargetX = 0;
    int32_t myMoveTargetY = 0;
    float myMoveStepX = 0.0f;
    float myMoveStepY = 0.0f;
    float myMovePositionX = 0.0f;
    float myMovePositionY = 0.0f;
    bool myMoving = false;
    int32_t myX = 0;
    int32_t myY = 0;
    int32_t myWidth = -1;
    int32_t myHeight = -1;
    Rect myAbsolute;
    bool myDirty = true;
    bool myVisible = true;
    Blittable* myParent = nullptr;

private:
    // The parent's absolute origin the cache was computed against.
    int32_t myCachedParentX = 0;
    int32_t myCachedParentY = 0;
};

} // namespace qv::launcher
