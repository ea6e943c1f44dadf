#pragma once
// One loaded SWF movie: its bytes and how many have arrived, the file header, the
// frame rectangle and rate, and the progressive count of loaded frames.

#include "vesk/movie/characterdef.h"
#include "vesk/movie/scriptthread.h"
#include "vesk/render/hashtable.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;
class MovieStream;

// Handed out to pending operations; movie is cleared when the movie dies.
struct MovieWeakHandle {
    MovieStream* movie;
    int32_t count;
};

class MovieStream : public ScriptThread {
public:
    // Declared file lengths above this are refused (state -1).
    static constexpr uint32_t kMaxMovieBytes = 256u << 20;
    static constexpr int32_t kHeaderBytes = 8;
    static constexpr int32_t kAllFramesLoaded = 16000;

    static constexpr uint32_t kOwnsData = 0x1;
    static constexpr uint32_t kHeaderParsed = 0x2;
    static constexpr uint32_t kCaseSensitive = 0x40;
    static constexpr uint32_t kLevelMovie = 0x200;
    static constexpr uint32_t kComplete = 0x4000;
    static constexpr uint32_t kSwfHeaderSeen = 0x40000;
    static constexpr uint32_t kCompressed = 0x100000;
    static constexpr uint32_t kHeaderChecked = 0x800000;

    explicit MovieStream(CorePlayer* owner);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // The first bytes of an uncompressed movie held by the caller (kept, not
    // copied): what arrived is the lesser of count and the declared length.
    // Result as UpdateLoadProgress; -2 and state -1 for a declared length above
    // kMaxMovieBytes or below the header.
    int32_t BeginStream(const uint8_t* bytes, int32_t count);
    // More of the same bytes have arrived (count in all, from the file start).
    int32_t DataArrived(int32_t count);
    // -1 incomplete, -2 malformed (the player is told), 0 all frames there.
    int32_t UpdateLoadProgress();
    void ApplyVersion();
    bool IsComplete() const { return dataBuffer != nullptr && dataLength >= static_cast<int64_t>(capacity); }
    bool GetMovieSize(int32_t* width, int32_t* height) const;
    // The ScriptLimits tag at the reader's position.
    void SetScriptLimits(SwfReader* tagReader);

    // Dictionary. Lookups follow aliases; none for a missing id or target.
    CharacterDef* FindCharacter(int32_t id) const;
    // A zeroed record in the dictionary; none when the id is taken or without memory.
    CharacterDef* CreateCharacter(int32_t id);
    // Without force a kept record stays.
    void FreeCharacter(CharacterDef* record, bool force);
    void ClearDefinitions();
    // ExportAssets at the reader's position.
    void ExportAssets();
    CharacterDef* FindExport(const char* name) const;
    CharacterDef* FindFont(const char* name, uint8_t style) const;
    // The font name (length byte and bytes, cut at the tag end) at reader's
    // position, or overrideName; the first font of a name and style wins.
    void RegisterFontName(CharacterDef* font, SwfReader* tagReader, const char* overrideName);
    bool ImportsReady();
    void BeginImport(MovieStream* source);
    void ResolveImports(MovieStream* source, bool allowed);
    void PurgeBitmaps();

    MovieWeakHandle* GetWeakHandle();
    static void ReleaseWeakHandle(MovieWeakHandle* handle);

    uint32_t streamFlags = 0;
    uint32_t capacity = 0;
    int32_t headerBytes = 0;
    uint8_t header[kHeaderBytes] = {};
    int32_t framesLoaded = 0;
    int32_t scanPosition = 0;
    uint32_t privateValue = 0;
    SRect frameRect{};
    Fixed16 frameRate = 0;
    int32_t frameInterval = 1;
    uint8_t version = 0;
    CorePlayer* player;
    MovieStream* nextLevel = nullptr;
    uint16_t loaderId = 0;
    MovieWeakHandle* weakHandle = nullptr;
    const uint8_t* dataBuffer = nullptr;
    int32_t dataLength = 0;
    int32_t contentKind = 1;

    static constexpr uint32_t kDictionaryChains = 64;
    static constexpr uint32_t kImportCheckPending = 0x400;
    CharacterDef* dictionary[kDictionaryChains] = {};
    TextHashTable exportedNames{HashTable::kOwnsKeys};
    PointerHashTable importedMovies;
    TextHashTable fontNames{HashTable::kOwnsKeys};
    int32_t importWait = -1;
    int32_t importData = 0; // position of the kept ImportAssets2 body, 0 when none
    void* securityContext = nullptr;
    bool unloadRequested = false; // the movie holds content this player cannot run
    bool substituteRequested = false; // to be replaced by the player's substitute movie
    bool timelineOnly = false;        // its root places nothing

private:
    struct Visit {
        const MovieStream* movie;
        const Visit* previous;
    };
    CharacterDef* FindExportVisiting(const char* name, const Visit* visited) const;
    bool ImportsReadyVisiting(const Visit* visited);
    void QueueInitActionsOf(MovieStream* target);
    void ForgetRecord(const CharacterDef* record);
};

} // namespace Vesk
