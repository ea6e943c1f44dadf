#pragma once
// One loaded SWF movie: its bytes and how many have arrived, the file header, the
// frame rectangle and rate, and the progressive count of loaded frames.

#include "vesk/core/urlrecord.h"
#include "vesk/movie/characterdef.h"
#include "vesk/movie/scriptthread.h"
#include "vesk/render/hashtable.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;
class Inflater;
class JpegDecoder;
class MovieStream;
class SandboxContext;

// The loader's record of one load as reception sees it: its flags (bit 7: the
// load expects a movie) and the status it reports (1 movie or object data, 2
// other data).
struct LoadEntry {
    static constexpr uint8_t kExpectsMovie = 0x80;
    uint8_t flags = 0;
    int32_t status = 0;
};

// Where loaded data goes: a level or clip (undefined), a script object, a path
// or a level number.
enum class LoadTarget : uint8_t { kUndefined, kObject, kPath, kNumber };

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
    static constexpr uint32_t kFirstChunkHeld = 0x80000;
    static constexpr uint32_t kCompressed = 0x100000;
    static constexpr uint32_t kMoreExpected = 0x200000;
    static constexpr uint32_t kAccepted = 0x400000;
    static constexpr uint32_t kHeaderChecked = 0x800000;

    // StartMovie ownership: borrow the caller's bytes, take them over (freed here);
    // anything else copies.
    static constexpr int32_t kBorrow = 0;
    static constexpr int32_t kTakeOver = 10;
    static constexpr int32_t kCopy = 1;
    // Chunks the host writes into while a compressed or unsized load runs.
    static constexpr int32_t kInputChunk = 8192;
    static constexpr int32_t kUnsizedSlack = 513;
    static constexpr int32_t kFirstOtherBuffer = 16384;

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

    // Reception. StartMovie: low byte 1 on success, upper byte the load progress.
    uint16_t StartMovie(const uint8_t* bytes, int32_t length, int32_t ownership);
    // The host wrote count bytes at the last write pointer: the next write pointer
    // (space bytes there), none when the load must stop.
    uint8_t* WriteData(LoadEntry* entry, uint8_t** chunkPointer, int32_t count, int32_t* space);
    uint8_t* WriteUnsized(LoadEntry* entry, uint8_t** chunkPointer, int32_t count, int32_t* space);
    void EndOfData(LoadEntry* entry);
    void PublishBytesLoaded();
    void PublishBytesTotal(int32_t total);
    // The first-chunk buffer: none without memory or above kMaxMovieBytes.
    uint8_t* AllocReceiveBuffer(int32_t expected, int32_t* size);
    // -1 not yet, else the content kind.
    int32_t SniffFirstChunk(LoadEntry* entry);
    bool HeaderLengthKnown();
    bool InflateMore(const uint8_t* input, int32_t count);
    bool SetData(uint8_t* buffer, int32_t length);
    void ReleaseLoadBuffers();
    void SetExpectedSize(int32_t n);
    // The sandbox context of movieUrl from the player's domain list becomes the
    // movie's; a level that keeps its domain, or a list that answers none, leaves
    // the one it has.
    void AssignSecurityDomain(bool usesNetwork);
    // Holds one reference of the context (none allowed) and drops the old one.
    void SetSecurityContext(SandboxContext* context);
    // The loaded data as UTF-8 text from the player's memory (free with
    // PlayerMemory::Free), by its byte-order mark; none without memory.
    char* DecodeLoadedText(bool isVariables);

    // Bitmaps: makes sure the character's pixels exist.
    void DecodeBitmap(CharacterDef* bitmap);
    int32_t DecodeJpeg(CharacterDef* bitmap, SwfReader* tagReader, bool withAlpha, bool inRetry, bool mayRetry);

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
    int32_t contentKind = 0;

    // Reception state.
    uint8_t* dataStorage = nullptr; // dataBuffer when this stream owns and writes it
    void* functionHolder = nullptr; // the data holder of function objects running code in place
    uint8_t* rawBuffer = nullptr;   // the first chunk(s) until the content kind is known
    int32_t rawSize = 0;
    int32_t rawLength = 0;
    int32_t totalLength = -1;
    uint8_t* writePointer = nullptr;
    uint8_t* inputChunk = nullptr; // the chunk compressed or unsized data arrives in
    uint8_t* otherData = nullptr;   // data that is no movie
    int32_t otherLength = 0;
    int32_t otherCapacity = 0;
    int32_t receivedCount = 0;
    Inflater* inflater = nullptr;
    uint8_t loaderFlags = 0;
    LoadTarget target = LoadTarget::kUndefined;
    bool localFile = false;       // movieUrl is a file URL
    int32_t sandboxFlag = 0;      // from FileAttributes
    // In the default sandbox mode a movie's sandbox kind follows its UseNetwork
    // flag; in any other it is local-trusted.
    static constexpr int32_t kSandboxModeDefault = 2;
    int32_t sandboxMode = kSandboxModeDefault;
    UrlRecord movieUrl;
    bool useCodepage = false;     // System.useCodepage as this movie reads it
    bool codepageUsed = false;
    // _bytesLoaded and _bytesTotal as last published on an object target.
    int32_t publishedLoaded = -1;
    int32_t publishedTotal = -1;
    int32_t lastProgress = 0;
    // The root movie's shared JPEG tables.
    JpegDecoder* jpegTables = nullptr;

    static constexpr uint32_t kDictionaryChains = 64;
    static constexpr uint32_t kImportCheckPending = 0x400;
    CharacterDef* dictionary[kDictionaryChains] = {};
    TextHashTable exportedNames{HashTable::kOwnsKeys};
    PointerHashTable importedMovies;
    TextHashTable fontNames{HashTable::kOwnsKeys};
    int32_t importWait = -1;
    int32_t importData = 0; // position of the kept ImportAssets2 body, 0 when none
    const char* importUrl = nullptr;  // the library an ImportAssets2 names
    const char* libraryUrl = nullptr; // the URL this movie was loaded from as a library
    SandboxContext* securityContext = nullptr; // counted
    bool unloadRequested = false; // the movie holds content this player cannot run
    bool substituteRequested = false; // to be replaced by the player's substitute movie
    bool timelineOnly = false;        // its root places nothing

    void DestroyJpegTables();
    // The root's shared tables decoder from the JPEGTables body at [start, end).
    bool PrepareJpegTables(int32_t start, int32_t end);
    // The stream plays the player's built-in substitute movie from here on.
    void ReplaceWithSubstitute();
    // The same for a movie that was playing: its definitions go, it starts again.
    void PlaySubstitute();

private:
    BitmapList* Bitmaps() const;
    void PurgeAllBitmaps();
    void SetLowMemory(bool on);
    bool LowMemory() const;
    void Bracket(int32_t open);
    void ReportDecodeFailure();
    void DecodeBitsWithTables(CharacterDef* c, SwfReader* r);
    void DecodeJpegWithAlpha(CharacterDef* c, SwfReader* r);
    void DecodeLossless(CharacterDef* c, SwfReader* r, bool withAlpha);
    void SyncReaderToData();
    bool AppendReceived(uint8_t** buffer, int32_t* length, int32_t* bufferCapacity, const uint8_t* bytes,
                        int32_t count, bool movieData);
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
