#pragma once
// A started library with in-memory host services, one player with a scripted
// listener, and a swfgen movie to load and advance.

#include "vesk/api/movieinstance.h"
#include "vesk/api/playerobject.h"
#include "vesk/support/hostmemory.h"
#include "vesk/support/memoryhostservices.h"
#include "vesk/support/scriptedlistener.h"
#include "vesk/veskplayer.h"
#include "swfgen.h"

#include <string>
#include <vector>

namespace VeskTest {

// One frame, 550 x 400 pixels, a background colour and a metadata tag.
inline const char* const kHarnessMovie = R"(
version 8
rect 0 11000 0 8000
raw 69 10000000
raw 77 3C6D6574612F3E00
background 10 20 30
showframe
end
)";

class RecordingPlayer : public Vesk::VeskPlayer {
public:
    void OnMovieHeader(uint32_t packed) override { headers.push_back(packed); }
    std::vector<uint32_t> headers;
};

inline std::vector<uint8_t> CompileMovie(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SwfGen::Compile(text, &bytes, &error))
        bytes.clear();
    return bytes;
}

class PlayerHarness {
public:
    explicit PlayerHarness(const std::string& description = kHarnessMovie, uint16_t viewportWidth = 0,
                           uint16_t viewportHeight = 0)
        : installer(&services), movie(CompileMovie(description)) {
        Vesk::VeskResult r;
        player.SetHostListener(&r, &listener);
        player.SetViewportSize(&r, viewportWidth, viewportHeight);
    }

    Vesk::VeskResult Load(int32_t flag = 0) {
        Vesk::VeskResult r;
        return *player.LoadMovie(&r, movie.data(), static_cast<uint32_t>(movie.size()), flag);
    }
    // count advances of interval microseconds; the last result.
    Vesk::VeskResult Advance(int count = 1, uint32_t interval = 16667) {
        Vesk::VeskResult r = 0;
        for (int i = 0; i < count; ++i)
            player.Advance(&r, interval, 0, 0, 5);
        return r;
    }
    Vesk::PlayerObject* Player() { return player.GetPlayerObject(); }
    Vesk::MovieInstance* Instance() { return Player()->movie; }
    Vesk::CoreHandle* Handle() { return Instance() ? Instance()->core : nullptr; }
    Vesk::CorePlayer* Core() { return Handle() ? Handle()->core : nullptr; }

private:
    struct ServicesInstaller {
        explicit ServicesInstaller(Vesk::VeskHostServices* services) {
            Vesk::VeskResult r;
            Vesk::VeskLibrary::SetHostServices(&r, services);
        }
        ~ServicesInstaller() {
            Vesk::VeskResult r;
            Vesk::VeskLibrary::SetHostServices(&r, nullptr);
        }
    };

public:
    MemoryHostServices services;
    ServicesInstaller installer;
    LibraryScope library;
    ScriptedListener listener;
    RecordingPlayer player;
    std::vector<uint8_t> movie;
};

} // namespace VeskTest
