#pragma once
// The timeline of a sprite instance or a movie: its reader over the tags and its
// frame state. Tag dispatch and seeking extend this class.

#include "vesk/movie/swfreader.h"
#include "vesk/system/dynamicarray.h"

#include <cstdint>

namespace Vesk {

class MovieStream;
struct CharacterDef;

class ScriptThread {
public:
    ScriptThread() = default;
    ~ScriptThread() { Finish(); }
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    static constexpr uint32_t kNoLoadEvent = 0x4;
    static constexpr uint32_t kInitialFlags = 0x900;
    // Clip events this thread raises itself.
    static constexpr uint32_t kClipEventEnterFrame = 0x2;
    static constexpr uint32_t kClipEventData = 0x1000000;

    // A fresh thread: empty reader (no limits), flags 0x900, no links, both loaded
    // frame markers -1, no events sent.
    void Init();
    // Releases what the thread holds: its waiting font libraries and events.
    void Finish();

    static constexpr uint32_t kPlaying = 0x1;
    static constexpr uint32_t kLoops = 0x2;
    static constexpr uint32_t kSkipNextAdvance = 0x20;
    static constexpr uint32_t kActionsSuppressed = 0x40;
    static constexpr uint32_t kSeeking = 0x80;
    static constexpr uint32_t kPlayRequested = 0x100;
    static constexpr uint32_t kDisabled = 0x400;
    static constexpr uint32_t kEndReached = 0x1000;

    // DoTag and GotoFrame statuses.
    static constexpr int32_t kStatusOk = 0;
    static constexpr int32_t kStatusNotReady = 1;
    static constexpr int32_t kStatusEnd = 2;

    void StopPlaying() { threadFlags &= ~kPlaying; }

    // The 0-based frame of the first FrameLabel equal to label (ASCII case
    // ignored) at or after firstFrameWanted; -1 when none has arrived. The reader's
    // position is kept.
    int32_t FindFrameLabel(const char* label, int32_t firstFrameWanted);

    // The root movie's exported character, then the linked movie's.
    CharacterDef* FindExport(const char* name) const;
    CharacterDef* FindFont(const char* name, uint8_t style) const;
    // DoInitAction at the reader's position: queued once per sprite.
    void QueueInitActions();
    // The tag just read (reader at its body): kDefinitionHandled, kNotDefinition
    // (a control or ignored tag), or kUnsupportedMovie (ActionScript 3 content:
    // error 15 and the root movie is marked for unloading).
    static constexpr int32_t kDefinitionHandled = 1;
    static constexpr int32_t kNotDefinition = 0;
    static constexpr int32_t kUnsupportedMovie = -5;
    int32_t HandleDefinitionTag(int32_t code);
    // The font tag body at the reader (id read unless given, i.e. >= 0).
    CharacterDef* DefineFontTag(int32_t id, const char* overrideName, bool bold, bool italic);

    // One tag: definitions whatever the thread does, timeline tags unless this is
    // the root of a timeline-only movie. A status above, -1 malformed or
    // kUnsupportedMovie.
    int32_t DoTag();
    int32_t RunToFrame(int32_t frame);
    int32_t GotoFrame(int32_t frame, bool seek);
    int32_t Advance(int32_t count, bool replayCurrent);
    uint32_t Play(bool restartAtEnd);
    int32_t GotoAndStop(int32_t frame);
    bool IsReady() const;

    // DefineButtonCxform at the reader's position.
    void SetButtonCxform();

    // The player's own definition tags: an image the host supplies (254), a font
    // from a named (253) or language-chosen (251, 252) font library.
    void DefineExternalImageTag();
    void DefineFontLibraryTag();
    void DefineLocalisedFontTag(int32_t code);
    void LoadExternalFont(int32_t id, const char* libraryName, int32_t code, const char* overrideName, bool bold,
                          bool italic);
    CharacterDef* DefineFontFromLibrary(int32_t id, void* library, const char* overrideName, bool bold, bool italic);
    // Defines the fonts whose libraries became ready; kStatusNotReady while some
    // are still loading and the host says so.
    int32_t RetryPendingFonts();
    // ImportAssets2 at the reader's position.
    void ImportAssets2();

    struct PendingFont {
        int32_t id;
        void* library;
        const char* overrideName;
        bool bold;
        bool italic;
    };
    // The clip-event record: events raised and what the last enter-frame gave.
    struct ClipEvents {
        uint32_t raised;
        int32_t enterFrameResult;
        int32_t enterFrameCount;
        void Raise(uint32_t bit) { raised |= bit; }
    };

    SwfReader reader{};
    uint32_t threadFlags = 0;
    MovieStream* root = nullptr;
    int32_t firstFrame = 0;
    int32_t currentFrame = -1;
    int32_t frameCount = 0;
    int32_t state = 0;
    const char* frameLabel = nullptr;
    int32_t level = 0;
    void* node = nullptr; // the display node
    int32_t enterFramePosted = 0;
    int32_t jpegTablesStart = 0;
    int32_t jpegTablesEnd = 0;
    MovieStream* linkedMovie = nullptr; // asked for names the root does not know
    // Data clip events raised while frames arrived, until clip events take them.
    int32_t dataEventsRaised = 0;
    DynamicArray<PendingFont> pendingFonts{nullptr};
    ClipEvents clipEvents{};
    int32_t loadedFrameMarker = -1;
    int32_t loadedFrameMarkerPrevious = -1;
};

} // namespace Vesk
