#pragma once
// The least of the player core that the movie reader needs: the bad-movie flag,
// script limits, the frame timer, the level-0 movie and the size notification.

#include "vesk/display/displayroot.h"
#include "vesk/script/actionqueue.h"

#include <cstdint>

namespace Vesk {

class MovieStream;
class SmallObjectHeap;

class CorePlayer {
public:
    static constexpr int32_t kMaxRecursionLimit = 256;
    static constexpr int32_t kMaxScriptTimeoutMs = 15000;

    void SetBadMovie() { badMovie = true; }
    // The level movie at level, or none.
    MovieStream* FindLevel(int32_t level) const;
    void NotifyMovieSize(int32_t width, int32_t height) {
        movieWidth = width;
        movieHeight = height;
        ++movieSizeNotifications;
    }

    bool badMovie = false;
    int32_t recursionLimit = kMaxRecursionLimit;
    int32_t scriptTimeoutMs = kMaxScriptTimeoutMs;
    uint32_t frameTimerMicros = 0;
    MovieStream* levelZero = nullptr;
    int32_t movieWidth = 0;
    int32_t movieHeight = 0;
    int32_t movieSizeNotifications = 0;
    // Status reported to the host: 15 ActionScript 3 content, 6/9 decoding.
    void ReportError(int32_t code) {
        lastError = code;
        ++errorReports;
    }

    SmallObjectHeap* heap = nullptr; // null: library-wide memory
    int32_t lastError = 0;
    int32_t errorReports = 0;
    bool deviceFonts = false; // an edit text draws with device fonts
    // The library-wide standard-movie switch as this player reads it: FWS and CWS
    // movies are refused while it is off.
    bool acceptPlainMovies = false;
    ActionQueue actions;
    DisplayRoot display;
    bool shuttingDown = false;
};

using PlayerCore = CorePlayer;

} // namespace Vesk
