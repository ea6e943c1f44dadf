#pragma once
// The one record of start-up options. Each field is named after the developer switch
// that would set it; all keep their defaults for the whole run except the two
// show-mode flags, which the engine's start-up sets from the first pad. The record is
// constant-initialised (no code runs before main) and lives at a fixed address that
// readers use directly.

#include <cstdint>

struct ApplicationConfig {
    static constexpr uint32_t kTextSize = 256;
    static constexpr uint32_t kStartupWorldCapacity = 10;

    // Output flag bits.
    static constexpr uint8_t kOutputKorvanth = 0x01;
    static constexpr uint8_t kOutputLogTime = 0x02;
    static constexpr uint8_t kOutputMemDebug = 0x04;
    static constexpr uint8_t kOutputMemKestleTracker = 0x08;
    static constexpr uint8_t kOutputMemKestleStats = 0x10;
    // Memory flag bit set by memall.
    static constexpr uint8_t kMemoryAll = 0x01;

    struct StartupWorld {
        char name[kTextSize];
        char area[kTextSize];
        int32_t objectID;
        uint8_t primary;
    };

    constexpr ApplicationConfig() = default;

    uint32_t memdebugfreequeuesize = 2097152;
    uint32_t memoryAllSize = 0;
    uint32_t memdebugfreequeuemaxalloc = 102400;
    uint32_t memoryReserve = 32768;
    int32_t defaultallocator = 0;
    int32_t kestleassert = 0;
    int32_t kestlemathassert = 0;
    uint8_t outputFlags = 0;
    uint8_t memoryFlags = 2;
    uint8_t unusedByte0 = 0;
    uint8_t navigationerroroutput = 0;
    uint8_t quiet = 0;
    char dataservice[kTextSize] = {};
    uint8_t startupMarker = 0;
    float fardist = 1200.0f;
    uint8_t shadowsOff = 0;
    uint8_t postEffectsOff = 0;
    int32_t lightmode = 2;
    float layersdepthbias = -0.00004f;
    int32_t msaa = 1;
    char syncTarget[kTextSize] = {};
    uint8_t sync = 0;
    uint8_t revert = 0;
    uint8_t syncsound = 0;
    // The platform list of syncsound: entries and their count.
    uint8_t syncsoundPlatforms[8] = {};
    int32_t syncsoundPlatformCount = 0;
    uint8_t exportchanges = 0;
    uint8_t exporthijackedchanges = 0;
    uint8_t import = 0;
    char changeList[kTextSize] = {};
    uint8_t getdatachangelist = 0;
    uint8_t engineEnabled = 1;
    int32_t memlog = 0;
    int32_t memvalidate = 0;
    uint8_t consoleout = 0;
    uint8_t sixBytes[6] = {0, 0, 1, 0, 0, 1};
    int32_t startupWorldCount = 0;
    StartupWorld startupWorlds[kStartupWorldCapacity] = {};
    int32_t unusedWord0 = 0;
    uint32_t languageMask = 0;
    uint32_t unusedWord1 = 1;
    uint32_t soundlanguageMask = 0;
    uint32_t unusedWord2 = 1;
    uint8_t quitFlag = 0;
    int32_t quitCount = 0;
    uint8_t startbrannock = 0;
    uint8_t localbigfile = 0;
    uint8_t localsave = 0;
    char missionroot[kTextSize] = {};
    char testmission[kTextSize] = {};
    uint8_t disablemissionhistory = 0;
    uint8_t noconsole = 1;
    uint8_t memtypestats = 0;
    uint8_t memworldstats = 0;
    uint8_t sanitycheck = 0;
    uint8_t profilerout = 0;
    int32_t profileroutPeriod = 100;
    uint8_t unusedByte1 = 0;
    char unusedTexts0[2][kTextSize] = {};
    uint8_t autoprofile = 0;
    int32_t autoprofilePeriod = 200;
    int32_t maxthread = -1;
    uint8_t meminfodump = 0;
    uint8_t unusedByte2 = 1;
    uint8_t unusedBytes0[2] = {};
    int32_t heartbeat = 0;
    uint8_t notty = 0;
    uint8_t godmode = 0;
    uint8_t unusedByte3 = 0;
    char unusedTexts1[2][kTextSize] = {};
    uint8_t forcesync = 0;
    uint8_t unusedByte4 = 0;
    uint8_t compresstextures = 0;
    uint8_t unusedByte5 = 1;
    int32_t brightness = -1;
    uint8_t dumpworldatlas = 0;
    uint8_t generateatlasmipmaps = 0;
    uint8_t unusedByte6 = 0;
    char unusedText2[kTextSize] = {};
    uint8_t unusedByte7 = 1;
    uint8_t bootstrapEnabled = 1;
    uint8_t unusedByte8 = 1;
    uint8_t nofps = 1;
    uint8_t noxboxlive = 0;
    uint8_t skipStartupVideos = 0;
    uint8_t unusedByte9 = 1;
    uint8_t unusedBytes1[2] = {};
    uint8_t generateallps3save = 0;
    uint8_t unusedByte10 = 0;
    uint8_t preloadshaders = 0;
    uint8_t unusedBytes2[3] = {};
    uint8_t pausetimeofday = 0;
    int32_t initialtimeofdaytransition = -1;
    uint8_t pausetimeofdaytransition = 0;
    uint8_t enablenavigationcam = 0;
    int32_t enablenavigationcamValue = 1;
    uint8_t mapmenu = 0;
    uint8_t usenewcamerasystem = 1;
    alignas(16) float forcedcameraposePosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float forcedcameraposeRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t unusedBytes3[3] = {1, 0, 0};
    uint8_t fullscreen = 1;
    uint8_t E3onstage = 0;
    uint8_t E3 = 0;
    uint8_t sonystage2 = 0;
    uint8_t gamescom = 0;
    uint8_t enablewhiteroom = 1;
    uint8_t unusedBytes4[3] = {};
    uint8_t nofogofwar = 1;
    uint8_t nops3trophyerror = 1;
    uint32_t launcherServerWords[2] = {4, 6};
    uint32_t saveWriteReserve = 0;
    uint8_t unusedBytes5[2] = {};
    uint8_t restoredSaveNames = 0;
};

// The program's record.
extern ApplicationConfig g_applicationConfig;
