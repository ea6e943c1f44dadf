#pragma once
// The player of the videos shown at start-up. The video kit is not part of this build:
// there is nothing to play, so Play returns at once with no video shown.

#include <cstdint>

namespace Graphic {

class StartupVideoPlayer {
public:
    StartupVideoPlayer() = default;
    StartupVideoPlayer(const StartupVideoPlayer&) = delete;
    StartupVideoPlayer& operator=(const StartupVideoPlayer&) = delete;

    // Plays the start-up videos and returns when they have ended.
    void Play();
    int32_t GetPlayedCount() const { return m_played; }

private:
    int32_t m_played = 0;
};

// Creates the player, plays the start-up videos and destroys it.
void PlayStartupVideos();

} // namespace Graphic
