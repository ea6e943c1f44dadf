#pragma once
// The least of the player core that the movie reader needs: the bad-movie flag,
// script limits, the frame timer, the level-0 movie and the size notification.

#include "vesk/display/displayroot.h"
#include "vesk/movie/bitmapcore.h"
#include "vesk/script/actionqueue.h"

#include <cstdint>

namespace Vesk {

class MovieStream;
class SmallObjectHeap;
class VeskHostServices;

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

    // Movie reading: decoded bitmaps, the decode bracket (opened with 1, closed
    // with 0), the host's services for font libraries and external images, the
    // player's language for localised fonts and the streams held back.
    void DecodeBracket(int32_t open) { decodeDepth += open ? 1 : -1; }
    bool IsStreamHeld(const MovieStream* stream) const {
        for (int32_t i = 0; i < heldStreamCount; ++i)
            if (heldStreams[i] == stream)
                return true;
        return false;
    }
    // The loaded library movie of that URL, or none.
    MovieStream* FindLoadedLibrary(const char* url) const;
    // Asks for an import library to be loaded into a hidden level; that level.
    int32_t LoadLibrary(const char* url) {
        lastLibraryRequest = url;
        return kFirstLibraryLevel + libraryRequests++;
    }
    static constexpr int32_t kFirstLibraryLevel = 0x7EFFFFFE;
    static constexpr int32_t kMaxHeldStreams = 8;
    BitmapList bitmaps;
    int32_t decodeDepth = 0;
    VeskHostServices* hostServices = nullptr;
    const char* languageName = nullptr;
    const MovieStream* heldStreams[kMaxHeldStreams] = {};
    int32_t heldStreamCount = 0;
    const char* lastLibraryRequest = nullptr;
    int32_t libraryRequests = 0;
};

using PlayerCore = CorePlayer;

} // namespace Vesk
