#pragma once
// A sequence of pictures from a .ani file: "looping=yes", "loopfrom=N" and one
// "path duration [alpha]" line per keyframe. A path ending in ".ani" nests another
// animation (at most kMaxNesting deep); any other path is an image. The animation is
// also the picture type of every button state.

#include <cstdint>

#include "qv/common/hybridarray.h"
#include "qv/common/str.h"
#include "qv/launcher/widget.h"

namespace qv::launcher {

class Animation : public Widget {
public:
    struct Keyframe {
        int32_t myDuration = 0; // milliseconds
        Widget* myPicture = nullptr;
        bool operator==(const Keyframe&) const = default;
    };
    // Deeper nesting (a file naming itself, a cycle) gives an animation without keyframes.
    static constexpr int kMaxNesting = 8;

    // Empty for a null or empty path, else loaded from the file.
    explicit Animation(const char* path = nullptr);
    ~Animation() override;

    // False unless the path ends with ".ani" and the file can be read.
    bool Load(const char* path);
    // A ".ani" path as an animation; any other path as one image keyframe of 0 ms
    // (alpha option), not looping.
    static Animation* LoadPicture(const char* path);

    // One keyframe line: "path duration", optionally ending with "alpha".
    static void ParseKeyframeLine(const char* text, qv::common::Str8& path, int32_t& duration, bool& alpha);

    // Back to the first keyframe, clock reset, animating.
    void Restart();
    // To the loop start keyframe, not animating.
    void Park();
    // Not looping and past its last keyframe.
    bool HasEnded() const;

    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;

    int Count() const { return myKeyframes.Count(); }
    const Keyframe& GetKeyframe(int index) const { return myKeyframes[index]; }
    int GetCurrentIndex() const { return myCurrent; }
    bool IsLooping() const { return myLooping; }
    int GetLoopStart() const { return myLoopStart; }
    // The picture shown now (the last one once the sequence ended), or null.
    Widget* GetShownPicture() const;

private:
    Animation(const char* path, int depth);
    bool Load(const char* path, int depth);
    void AddKeyframe(int32_t duration, Widget* picture);
    // Advances at most one keyframe by the clock.
    void Step();

    qv::common::SafeHybridArray<Keyframe, 10> myKeyframes;
    bool myLooping = false;
    int32_t myLoopStart = 0;
    int32_t myCurrent = 0;
    uint32_t myStartTime = 0; // 0: not started
    bool myOwnsPictures = true;
};

} // namespace qv::launcher
