#include "qv/launcher/blittable.h"

namespace qv::launcher {

float EffectiveAlpha(float alpha)
{
    if (alpha > 0.99f)
        return 1.0f;
    if (alpha < 0.01f)
        return 0.0f;
    return alpha;
}

void Blittable::Draw(Surface& surface)
{
    if (!myVisible)
        return;
    Animate();
    BeginDraw();
    DrawContent(surface);
    EndDraw();
}

void Blittable::DrawTiled(Surface& surface, int32_t width, int32_t height)
{
    if (!myVisible)
        return;
    Animate();
    BeginDraw();
    DrawContentTiled(surface, width, height);
    EndDraw();
}

void Blittable::SetAlpha(float alpha)
{
    myAlpha = alpha;
    myDirty = true;
}

bool Blittable::FadeIn(float target, float step)
{
    myFadeMode = kFadeUp;
    myFadeTarget = target;
    myFadeStep = step;
    myDirty = true;
    return true;
}

bool Blittable::FadeOut(float target, float step)
{
    myFadeMode = kFadeDown;
    myFadeTarget = target;
    myFadeStep = step;
    myDirty = true;
    return true;
}

void Blittable::MoveBy(int32_t dx, int32_t dy, int32_t frames)
{
    myMoveTargetX = myX + dx;
    myMoveTargetY = myY + dy;
    myDirty = true;
    if (frames <= 0) {
        // A move without frames has no step to take: it arrives at once.
        myMoveStepX = myMoveStepY = 0.0f;
        myMovePositionX = float(myMoveTargetX);
        myMovePositionY = float(myMoveTargetY);
        myMoving = false;
        SetPosition(myMoveTargetX, myMoveTargetY);
        return;
    }
    myMoveStepX = float(dx) / float(frames);
    myMoveStepY = float(dy) / float(frames);
    myMovePositionX = float(myX);
    myMovePositionY = float(myY);
    myMoving = true;
}

void Blittable::Offset(int32_t dx, int32_t dy)
{
    SetPosition(myX + dx, myY + dy);
}

int32_t Blittable::GetWidth() const
{
    return myWidth;
}

int32_t Blittable::GetHeight() const
{
    return myHeight;
}

void Blittable::SetPosition(int32_t x, int32_t y)
{
    SetRect(Rect{x, y, myWidth, myHeight});
}

void Blittable::SetRect(const Rect& rect)
{
    myX = rect.x;
    myY = rect.y;
    myWidth = rect.width;
    myHeight = rect.height;
    myDirty = true;
}

Rect Blittable::GetAbsoluteRect()
{
    int32_t parentX = 0;
    int32_t parentY = 0;
    if (myParent) {
        const Rect parent = myParent->GetAbsoluteRect();
        parentX = parent.x;
        parentY = parent.y;
    }
    if (myDirty || parentX != myCachedParentX || parentY != myCachedParentY) {
        myAbsolute = Rect{myX + parentX, myY + parentY, myWidth, myHeight};
        myCachedParentX = parentX;
        myCachedParentY = parentY;
        myDirty = false;
    }
    return myAbsolute;
}

Rect Blittable::GetRect() const
{
    return Rect{myX, myY, myWidth, myHeight};
}

void Blittable::SetVisible(bool visible)
{
    myVisible = visible;
    myDirty = true;
}

void Blittable::SetParent(Blittable* parent)
{
    myParent = parent;
    myDirty = true;
}

void Blittable::ClearParent()
{
    myParent = nullptr;
    myDirty = true;
}

bool Blittable::Contains(int32_t x, int32_t y)
{
    const Rect r = GetAbsoluteRect();
    return int64_t(r.x) <= x && x <= int64_t(r.x) + r.width && int64_t(r.y) <= y && y <= int64_t(r.y) + r.height;
}

void Blittable::Animate()
{
    if (myFadeMode == kFadeUp) {
        if (myFadeTarget - myFadeStep < myAlpha) {
            myFadeMode = kFadeNone;
            SetAlpha(myFadeTarget);
        } else {
            SetAlpha(EffectiveAlpha(myAlpha) + myFadeStep);
        }
    } else if (myFadeMode == kFadeDown) {
        if (myFadeTarget + myFadeStep > myAlpha) {
            myFadeMode = kFadeNone;
            SetAlpha(myFadeTarget);
        } else {
            SetAlpha(EffectiveAlpha(myAlpha) - myFadeStep);
        }
    }
    if (!myMoving)
        return;
    myMovePositionX += myMoveStepX;
    if ((myMoveStepX < 0 && myMovePositionX < float(myMoveTargetX)) ||
        (myMoveStepX > 0 && myMovePositionX > float(myMoveTargetX))) {
        myMoveStepX = 0;
        myMovePositionX = float(myMoveTargetX);
    }
    myMovePositionY += myMoveStepY;
    if ((myMoveStepY < 0 && myMovePositionY < float(myMoveTargetY)) ||
        (myMoveStepY > 0 && myMovePositionY > float(myMoveTargetY))) {
        myMoveStepY = 0;
        myMovePositionY = float(myMoveTargetY);
    }
    SetPosition(int32_t(myMovePositionX), int32_t(myMovePositionY));
    if (myX == myMoveTargetX && myY == myMoveTargetY)
        myMoving = false;
}

} // namespace qv::launcher
