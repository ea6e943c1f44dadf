#pragma once
// The least of the player core that the movie reader needs: the bad-movie flag,
// script limits, the frame timer, the level-0 movie and the size notification.

#include "vesk/core/corepoolset.h"
#include "vesk/core/corerequest.h"
#include "vesk/core/domainlist.h"
#include "vesk/core/playercontext.h"
#include "vesk/core/scriptvalue.h"
#include "vesk/core/valuestack.h"
#include "vesk/core/textbindings.h"
#include "vesk/core/urlrecord.h"
#include "vesk/display/displayroot.h"
#include "vesk/movie/bitmapcore.h"
#include "vesk/script/actionqueue.h"
#include "vesk/script/scriptobject.h"
#include "vesk/script/scriptrandom.h"
#include "vesk/system/dynamicarray.h"
#include "vesk/system/fixedmath.h"

#include <cstdint>

namespace Vesk {

class CoreHost;
class MovieStream;
class SandboxContext;
class SmallObjectHeap;
struct RenderSurface;

// A UTF-16 argument as the entry points pass it: pointer, kind 2, length in units.
struct CoreArgument {
    const char16_t* text;
    int32_t kind;
    uint32_t length;
};

// A key event: a character text in text (the code then counts as 0), or with no
// text the key code in the low 16 bits of codeWord, modifiers above.
struct CoreKeyRecord {
    const char16_t* text = nullptr;
    uint32_t codeWord = 0;
    uint32_t length = 0;
    uint16_t Code() const { return text != nullptr ? 0 : static_cast<uint16_t>(codeWord & 0xFFFF); }
};

// Equal 16-bit codes when either has no text, else equal texts.
bool SameKeyRecord(const CoreKeyRecord& a, const CoreKeyRecord& b);

// Hooks through which tests stand in for script functions until the script
// engine lands: the root-function call answers the core's call status (1 called,
// 0 no such function); the step hook runs inside every step.
struct CoreTestHooks {
    int32_t (*callRootFunction)(CorePlayer* core, int32_t argc, const CoreArgument* argv, void* user) = nullptr;
    void (*step)(CorePlayer* core, void* user) = nullptr;
    void* user = nullptr;
};
class VeskHostServices;
class ObjectMarker;
class ScriptObject;
struct NameEntry;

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

    // ---- lifetime, entry state, levels, view and sandbox ----
    static constexpr int32_t kMaxLevel = 2130706429;
    static constexpr int32_t kQualityLow = 0;
    static constexpr int32_t kQualityMedium = 1;
    static constexpr int32_t kQualityHigh = 2;
    // Option bits of the create flags.
    static constexpr uint32_t kOptionKeyFilter = 0x1;
    static constexpr uint32_t kOptionScripting = 0x10;
    static constexpr uint32_t kOptionShutdownCall = 0x40;
    static constexpr uint32_t kOptionTextForm2 = 0x400;
    static constexpr uint32_t kOptionPostLoad = 0x2000000;
    static constexpr uint32_t kOptionDirectionKeys = 0x20000000;

    struct InputEvent {
        int32_t kind;
        int32_t x;
        int32_t y;
        int32_t code;
        int32_t extra;
    };

    CorePlayer();
    // A core of a movie: memory from heap (null: the library's), host callbacks to host.
    CorePlayer(SmallObjectHeap* memory, CoreHost* owner);
    ~CorePlayer();
    CorePlayer(const CorePlayer&) = delete;
    CorePlayer& operator=(const CorePlayer&) = delete;

    // Back to the state of a new core: levels, queues, stack, domains, requests.
    void Reset();
    // The level's timeline, made when missing; none above kMaxLevel without force.
    MovieStream* GetOrCreateLevel(int32_t level, bool keep, bool force);
    void UnloadLevel(int32_t level);
    // url resolved against the base URL (or unchanged without one); false without memory.
    bool ResolveURL(const char* url, UrlRecord* out) const;
    SandboxContext* FindOrCreateContext(const char* url, int32_t kind);
    void SetCurrentContext(SandboxContext* context);
    // "LOW", "MEDIUM", "HIGH" in any case; false for any other name.
    bool SetQualityByName(const char* name);
    const char* QualityName() const;
    void SetView(const SRect& rect, uint32_t settingWord, bool force);
    bool DirtyRectangle(SRect* out) const;
    // One step of the core: frame timing and queues belong to the step proper; this
    // one runs the test hook and answers the status 0.
    int32_t Step(bool delta, int32_t mode, int32_t count);
    // The core's status word: 1 dead, 7 frame counter negative, 2 drawing pending,
    // 3 and 8 the two end states, 0 running.
    int32_t Status() const;
    void StoreKeyEvent(const CoreKeyRecord& record, int32_t kind);
    // A movie asks to load url (resolved against the base) into level: a new
    // request handed to the host's loader. None without memory or host.
    CoreRequest* LoadUrl(const char* url, int32_t level);
    void ReleaseRenderSurface();

    CoreHost* host = nullptr;
    CorePoolSet pools{nullptr};
    DomainList domains{this};
    SandboxContext* currentContext = nullptr;
    bool forceContextSwitch = false;
    CoreRequestTable requests;
    UrlRecord baseUrl;
    UrlRecord movieUrl;
    int32_t loadValue = 0;
    bool ownsLevels = false;

    bool dead = false;
    int32_t callDepth = 0;
    uint8_t shutdownPending = 0;
    int32_t callStatus = 0;
    uint16_t hostTextMode = 0;
    uint8_t loaded = 0;
    uint8_t closing = 0;
    uint8_t timelineStopped = 0;
    uint8_t paused = 0;
    uint8_t stopped = 0;
    uint8_t inputBlocked = 0;
    uint8_t inStep = 0;
    uint32_t optionFlags = 0;
    int32_t parseState = -1;

    int32_t scriptAccessPolicy = 3;
    int32_t accessMode = 1;
    int32_t quality = kQualityHigh;
    bool bestQuality = false;
    int32_t soundBufferTime = 5;
    uint32_t startTime = 0;
    bool needsStart = true;
    bool displayNeedsSetup = true;
    DynamicArray<InputEvent> eventQueue;
    uint32_t urlQueueCount = 0;
    uint32_t intervalTimers = 0;
    int32_t replacementKind = 0;

    SRect stageRect{};
    uint32_t stageColor = 0xFFFFFFFF; // red in the low byte, alpha in the high byte
    SRect view{};
    uint32_t viewSetting = 0;
    bool viewSet = false;
    SRect dirty{};
    bool dirtyValid = false;
    RenderSurface* surface = nullptr;
    uint32_t renderOption = 0;
    uint32_t depthWord = 0;
    uint8_t byteOption = 0;
    char* characterSetName = nullptr;

    int32_t frameCounter = 0;
    int32_t endState = 0; // 3 or 8 once the core reached one of its end states
    bool drawingPending = false; // inside a drawing pass
    bool redrawRequested = false; // the next display draws everything
    int32_t lastStepStatus = 0;
    int32_t stepState = 0;
    int32_t rememberedPlaying = 0;

    CoreKeyRecord lastKey;
    int32_t lastKeyKind = 0;
    uint32_t keyDownStart = 0;
    uint32_t heldDuration = 0;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    bool mouseInside = false;
    DynamicArray<InputEvent> injected; // key and pointer events handed to the core

    TextBindings bindings{nullptr};

    CoreTestHooks testHooks;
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
    // ---- script world: values, objects, names, conversions and collection ----
    // Flags of GetMember.
    static constexpr int32_t kLookupResolve = 1;
    static constexpr int32_t kLookupHidden = 2;
    // Hints of ToPrimitive.
    static constexpr int32_t kHintDefault = 0;
    static constexpr int32_t kHintNumber = 1;
    static constexpr int32_t kHintString = 2;
    static constexpr uint32_t kCollectIntervalMs = 60000;
    static constexpr int32_t kMaxCollectionsPerStep = 3;
    static constexpr uint32_t kFirstCollectThreshold = 1024;

    // Runs a script function; W4's action runner installs it. Answers whether it ran.
    using ScriptCall = bool (*)(CorePlayer* core, ScriptObject* thisObject, ScriptObject* function, int32_t argc,
                                const ScriptValue* argv, ScriptValue* result, void* user);
    // Marks one kind of root (display list, levels, timers, registry, classes).
    using RootMarker = void (*)(CorePlayer* core, ObjectMarker& marker, void* user);
    // The object of a level, none when the level does not exist.
    using LevelObject = ScriptObject* (*)(CorePlayer* core, int32_t level, void* user);

    bool InitScript();
    void FreeScript();

    // Member lookup over own members, display specials, the prototype chain and
    // __resolve; holder receives the last object of the chain that lacked the member.
    bool GetMember(ScriptObject* object, NameEntry* name, ScriptValue* out, int32_t flags,
                   ScriptObject** holder = nullptr);
    bool GetMemberByName(ScriptObject* object, const char* name, ScriptValue* out, int32_t flags = 0);
    // Member "x" of object converted to a string (PlayerMemory::Free it); none when missing.
    char* GetMemberString(ScriptObject* object, const char* name);
    // The object of a value (a clip's, the object, or a wrapper that holder keeps alive).
    ScriptObject* ObjectOfValue(const ScriptValue& value, ScriptValue* holder);
    bool ToObject(const ScriptValue& value, ScriptValue* out);
    int32_t InstanceOf(const ScriptValue& value, const ScriptValue& constructor);
    // false when the result of the object's method is still an object.
    bool ToPrimitive(const ScriptValue& value, ScriptValue* out, int32_t hint);
    ScriptObject* NewFunction(NativeFunction entry, int32_t userWord);
    ScriptObject* DefineNativeFunction(ScriptObject* object, const char* name, NativeFunction entry, int32_t userWord);
    bool CallFunction(ScriptObject* thisObject, const ScriptValue& function, int32_t argc, const ScriptValue* argv,
                      ScriptValue* result);
    bool CallMethod(ScriptObject* thisObject, NameEntry* name, int32_t argc, const ScriptValue* argv,
                    ScriptValue* result);
    // _global of the current context's domain (made on demand with create).
    ScriptObject* GetGlobalObject(bool create);
    // Gives object the constructor and prototype of the global class of that name.
    bool SetClassPrototype(ScriptObject* object, const char* className, uint32_t protoFlags = 0);
    void AbortScripts() { abortScripts = true; }
    // A special name (_global, _root, __proto__ ...): folded below SWF 7, exact from 7.
    bool IsSpecialName(const NameEntry* name, const char* special) const;
    // The union of the event bits of object and its prototypes, filtered by display kind.
    uint32_t ObjectEventMask(ScriptObject* object);

    double ToNumber(const ScriptValue& value);
    char* ToString(const ScriptValue& value);
    bool ToBoolean(const ScriptValue& value);
    int32_t ToInt32(const ScriptValue& value);

    // Starts a player step: the collections of the step are counted afresh.
    void BeginScriptStep() { collectionsThisStep = 0; }
    // The trigger: never while a script runs or after the fatal notice, at most three
    // passes a step, 60,000 ms after the last or above the threshold. True when it ran.
    bool CollectGarbage();
    // One pass now over the roots; the objects freed, -1 when marking ran out of memory.
    int32_t CollectNow();
    bool AddRootMarker(RootMarker marker, void* user);
    void SeedRandom(uint32_t seed);

    PlayerContext context{nullptr};
    ValueStack valueStack{this};
    DeferredValues deferredValues{this};
    ObjectList objects{this};
    ScriptRandom random;
    int32_t scriptVersion = 8; // of the movie whose code runs
    int32_t codePage = 0;
    bool abortScripts = false;
    bool chainOverflow = false;
    bool collectionBlocked = false; // the fatal notice stops collection
    int32_t collectionsThisStep = 0;
    uint32_t lastCollectTime = 0;
    uint32_t collectThreshold = kFirstCollectThreshold;
    int32_t collections = 0;
    ScriptCall scriptCall = nullptr;
    void* scriptCallUser = nullptr;
    // Finds a clip again by its dot-form target path (the display list fills it in).
    using ClipResolver = ScriptObject* (*)(CorePlayer* core, const char* path, void* user);
    ClipResolver clipResolver = nullptr;
    void* clipResolverUser = nullptr;
    LevelObject levelObject = nullptr;
    void* levelObjectUser = nullptr;
    struct RootEntry {
        RootMarker marker;
        void* user;
    };
    DynamicArray<RootEntry> rootMarkers;
    ScriptObject* globalWithoutContext = nullptr;
    bool freeingObjects = false;          // counting frees run in a loop, not by recursion
    ScriptObject* pendingFree = nullptr;
    ScriptValue argumentsGetter;
    ScriptValue argumentsSetter;
    struct CommonNames {
        NameEntry* proto;
        NameEntry* resolve;
        NameEntry* length;
        NameEntry* constructor;
        NameEntry* prototype;
        NameEntry* valueOf;
        NameEntry* toString;
        NameEntry* arguments;
        NameEntry* constructorHidden;
        NameEntry* object;
        NameEntry* function;
    } names{};
};

using PlayerCore = CorePlayer;

} // namespace Vesk
