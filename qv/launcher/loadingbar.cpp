#include "qv/launcher/loadingbar.h"

#include "qv/launcher/image.h"

namespace qv::launcher {

LoadingBar::LoadingBar()
    : myLeft(new Image(ResolveImagePath("loadingbar\\progressbar-mini-left.png").GetBuffer(), true)),
      myRight(new Image(ResolveImagePath("loadingbar\\progressbar-mini-right.png").GetBuffer(), true)),
      myEmpty(new Image(ResolveImagePath("loadingbar\\progressbar-mini-center-empty.png").GetBuffer(), true)),
      myFull(new Image(ResolveImagePath("loadingbar\\progressbar-mini-center-full.png").GetBuffer(), false))
{
    SetRect(Rect{0, 0, 300, myLeft->GetHeight()});
}

LoadingBar::~LoadingBar()
{
    delete myLeft;
    delete myRight;
    delete myEmpty;
    delete myFull;
}

static int32_t LoadingBarMiddle(const Rect& r, const Image& left, const Image& right)
{
    return r.width - left.GetWidth() - right.GetWidth();
}

int32_t LoadingBar::FilledWidth() const
{
    float progress = myProgress;
    if (!(progress > 0.0f))
        progress = 0.0f;
    else if (progress > 1.0f)
        progress = 1.0f;
    return int32_t(progress * float(LoadingBarMiddle(GetRect(), *myLeft, *myRight)));
}

void LoadingBar::DrawContent(Surface& surface)
{
    const Rect r = GetAbsoluteRect();
    const int32_t leftWidth = myLeft->GetWidth();
    const int32_t middle = LoadingBarMiddle(r, *myLeft, *myRight);
    const float alpha = GetEffectiveAlpha();
    for (Image* image : {myLeft, myRight, myEmpty, myFull})
        image->SetAlpha(alpha);
    myLeft->SetPosition(r.x, r.y);
    myLeft->Draw(surface);
    myEmpty->SetPosition(r.x + leftWidth, r.y);
    myEmpty->DrawTiled(surface, middle, 0);
    myRight->SetPosition(r.x + leftWidth + middle, r.y);
    myRight->Draw(surface);
    const int32_t filled = FilledWidth();
    if (filled > 0) {
        myFull->SetPosition(r.x + leftWidth, r.y);
        myFull->DrawTiled(surface, filled, 0);
    }
}

void LoadingBar::DrawContentTiled(Surface& surface, int32_t, int32_t)
{
    DrawContent(surface);
}

} // namespace qv::launcher
