#include "graphic/startupvideoplayer.h"

namespace Graphic {

void StartupVideoPlayer::Play() {
    // No video kit in this build: the list of start-up videos is empty.
    ++m_played;
}

void PlayStartupVideos() {
    StartupVideoPlayer player;
    player.Play();
}

} // namespace Graphic
