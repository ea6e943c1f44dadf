#include "kestle/file/language.h"

#include <cstring>

namespace System {

namespace {

// Stored entries are 16 bytes with the NUL, 8 for platform names.
constexpr size_t kLanguageEntryBytes = 16;
constexpr size_t kPlatformEntryBytes = 8;

constexpr char kNames[kLanguageCount][kLanguageEntryBytes] = {
    "None",      "English(US)", "French(France)", "Spanish(Spain)", "Polish",  "German",
    "Chinese(PRC)", "Hungarian", "Italian",      "Japanese",       "Czech",   "Korean",
    "Russian",   "Dutch",       "Danish",         "Norwegian",      "Swedish",
};

constexpr char kCodes[kLanguageCount][kLanguageEntryBytes] = {
    "",    "eng", "fre", "spa", "pol", "ger", "chi", "hun", "ita",
    "jap", "cze", "kor", "rus", "dut", "dan", "nor", "swe",
};

constexpr char kFolders[kLanguageCount][kLanguageEntryBytes] = {
    "en\\", "en\\", "fr\\", "sp\\", "pl\\", "de\\", "ch\\", "hu\\", "it\\",
    "jp\\", "cz\\", "ko\\", "ru\\", "du\\", "dn\\", "nw\\", "sw\\",
};

constexpr uint32_t kPlatformCount = 5;
constexpr char kPlatforms[kPlatformCount][kPlatformEntryBytes] = {"360", "PC", "PC_DX10", "PS3", "LRB"};

// Plain words with constant initial values: no start-up code needed.
uint32_t g_soundLanguage = kLanguageEnglishUS;
uint32_t g_textLanguage = kLanguageEnglishUS;
uint32_t g_subtitlesLanguage = kLanguageEnglishUS;
uint32_t g_cyclingLanguage = kLanguageCount;

} // namespace

const char* GetLanguageName(uint32_t code) {
    return code < kLanguageCount ? kNames[code] : "";
}

const char* GetLanguageCode(uint32_t code) {
    return code < kLanguageCount ? kCodes[code] : "";
}

uint32_t FindLanguageCode(const char* text) {
    if (!text)
        return 0;
    for (uint32_t code = 0; code < kLanguageCount; ++code) {
        if (std::strcmp(kCodes[code], text) == 0)
            return code;
    }
    return 0;
}

const char* GetLanguageFolder(uint32_t code) {
    return code >= 2 && code < kLanguageCount ? kFolders[code] : kFolders[0];
}

uint32_t GetSoundLanguage() { return g_soundLanguage; }
void SetSoundLanguage(uint32_t code) { g_soundLanguage = code; }
uint32_t GetTextLanguage() { return g_textLanguage; }
void SetTextLanguage(uint32_t code) { g_textLanguage = code; }
uint32_t GetSubtitlesLanguage() { return g_subtitlesLanguage; }
void SetSubtitlesLanguage(uint32_t code) { g_subtitlesLanguage = code; }

uint32_t GetCyclingLanguage() {
    if (g_cyclingLanguage >= kLanguageCount)
        g_cyclingLanguage = kLanguageEnglishUS;
    return g_cyclingLanguage;
}

void SetCyclingLanguage(uint32_t index) { g_cyclingLanguage = index; }

const char* GetPlatformName(uint32_t index) {
    return index < kPlatformCount ? kPlatforms[index] : "";
}

uint32_t LanguageSet::ToList(uint32_t* codes, uint32_t max) const {
    uint32_t n = 0;
    for (uint32_t code = 0; code < kLanguageCount; ++code) {
        if (!Has(code))
            continue;
        if (n < max)
            codes[n] = code;
        ++n;
    }
    return n;
}

} // namespace System
