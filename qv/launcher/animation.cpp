#include "qv/launcher/animation.h"

#include <cstdlib>

#include "platform/gui2d/gui2d.h"
#include "qv/common/logger.h"
#include "qv/launcher/image.h"
#include "qv/launcher/keyvaluefile.h"

namespace qv::launcher {

using qv::common::Str8;

namespace {

bool EndsWithAni(const char* path)
{
    return path && qv::common::EndsWithText(path, ".ani");
}

bool IsAnimationBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

Animation::Animation(const char* path) : Animation(path, 0)
{
}

Animation::Animation(const char* path, int depth)
{
    if (path && *path)
        Load(path, depth);
}

Animation::~Animation()
{
    if (myOwnsPictures)
        for (Keyframe& keyframe : myKeyframes)
            delete keyframe.myPicture;
}

bool Animation::Load(const char* path)
{
    return Load(path, 0);
}

bool Animation::Load(const char* path, int depth)
{
    if (!EndsWithAni(path))
        return false;
    if (depth > kMaxNesting) {
        QV_LOG(qv::common::LOG_ERROR, "Animation %s nests deeper than %d files; it has no keyframes", path,
               kMaxNesting);
        return false;
    }
    KeyValueFile file;
    if (!file.Read(path))
        return false;
    const char* looping = file.Get("looping");
    myLooping = looping && Str8(looping) == Str8("yes");
    const char* loopFrom = file.Get("loopfrom");
    myLoopStart = loopFrom ? std::atoi(loopFrom) : 0;
    if (myLoopStart < 0)
        myLoopStart = 0;
    for (const Str8& plain : file.GetPlainLines()) {
        Str8 picturePath;
        int32_t duration = 0;
        bool alpha = false;
        ParseKeyframeLine(plain.GetBuffer(), picturePath, duration, alpha);
        Widget* picture;
        if (EndsWithAni(picturePath.GetBuffer()))
            picture = new Animation(picturePath.GetBuffer(), depth + 1);
        else
            picture = new Image(picturePath.GetBuffer(), alpha);
        AddKeyframe(duration, picture);
    }
    myOwnsPictures = true;
    return true;
}

void Animation::ParseKeyframeLine(const char* text, Str8& path, int32_t& duration, bool& alpha)
{
    Str8 line(text ? text : "");
    TrimBlanks(line);
    alpha = false;
    if (line.EndsWith("alpha")) {
        alpha = true;
        line.SetLength(line.Length() - 5);
        TrimBlanks(line);
    }
    int blank = -1;
    for (int i = line.Length() - 1; i >= 0; --i)
        if (IsAnimationBlank(line[i])) {
            blank = i;
            break;
        }
    path = blank < 0 ? line : line.Left(blank);
    Str8 durationText = blank < 0 ? line : line.Mid(blank + 1);
    TrimBlanks(path);
    TrimBlanks(durationText);
    duration = std::atoi(durationText.GetBuffer());
}

void Animation::AddKeyframe(int32_t duration, Widget* picture)
{
    picture->SetParent(this);
    myKeyframes.Add(Keyframe{duration, picture});
    SetRect(picture->GetRect());
}

Animation* Animation::LoadPicture(const char* path)
{
    if (EndsWithAni(path))
        return new Animation(path);
    Animation* animation = new Animation;
    Image* image = new Image(path, true);
    animation->AddKeyframe(0, image);
    animation->SetRect(image->GetRect());
    return animation;
}

void Animation::Restart()
{
    myCurrent = 0;
    myStartTime = Platform::Gui2d::GetTickCount();
    StartAnimating();
}

void Animation::Park()
{
    myCurrent = myLoopStart;
    StopAnimating();
}

bool Animation::HasEnded() const
{
    return !myLooping && myCurrent >= myKeyframes.Count();
}

void Animation::Step()
{
    const int count = myKeyframes.Count();
    const uint32_t now = Platform::Gui2d::GetTickCount();
    if (myStartTime == 0)
        myStartTime = now;
    if (myCurrent < count && now - myStartTime >= uint32_t(myKeyframes[myCurrent].myDuration > 0 ? myKeyframes[myCurrent].myDuration : 0)) {
        ++myCurrent;
        if (myCurrent >= count && myLooping)
            myCurrent = myLoopStart;
        myStartTime = now;
    }
    if (count == 1 || myCurrent >= count)
        StopAnimating();
    else
        StartAnimating();
}

Widget* Animation::GetShownPicture() const
{
    const int count = myKeyframes.Count();
    if (count == 0)
        return nullptr;
    return myKeyframes[myCurrent < count ? myCurrent : count - 1].myPicture;
}

void Animation::DrawContent(Surface& surface)
{
    if (myKeyframes.Count() == 0)
        return;
    Step();
    Widget* picture = GetShownPicture();
    picture->SetAlpha(GetEffectiveAlpha());
    picture->Draw(surface);
}

void Animation::DrawContentTiled(Surface& surface, int32_t width, int32_t height)
{
    if (myKeyframes.Count() == 0)
        return;
    Step();
    Widget* picture = GetShownPicture();
    picture->SetAlpha(GetEffectiveAlpha());
    picture->DrawTiled(surface, width, height);
}

} // namespace qv::launcher
