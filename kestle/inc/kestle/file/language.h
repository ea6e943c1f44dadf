#pragma once
// Language codes (0-16) and the fixed tables that turn a code into a display
// name, a three-letter code and the content folder prefix of localized files.

#include <cstdint>

namespace System {

constexpr uint32_t kLanguageCount = 17;    // codes 0 ("None") to 16
constexpr uint32_t kLanguageEnglishUS = 1; // every language setting until set

// Every video lies under this folder; language-specific ones one folder deeper,
// in the language's folder prefix.
constexpr const char kVideoFolder[] = "videos\\";

// Display name of the code; "" for a code outside 0-16.
const char* GetLanguageName(uint32_t code);
// Three-letter code ("eng" ...); "" for code 0 and for codes outside 0-16.
const char* GetLanguageCode(uint32_t code);
// The first code whose three-letter text equals text exactly (case-sensitive);
// 0 for the empty text, unknown texts and null.
uint32_t FindLanguageCode(const char* text);
// Folder prefix ("fr\\" ...); "en\\" for every code outside 2-16.
const char* GetLanguageFolder(uint32_t code);

// The framework's three language settings; each starts as English(US).
uint32_t GetSoundLanguage();
void SetSoundLanguage(uint32_t code);
uint32_t GetTextLanguage();
void SetTextLanguage(uint32_t code);
uint32_t GetSubtitlesLanguage();
void SetSubtitlesLanguage(uint32_t code);

// The cycling language index starts above 16; reading it there resets it to 1.
uint32_t GetCyclingLanguage();
void SetCyclingLanguage(uint32_t index);

// Name of a platform index ("360", "PC", "PC_DX10", "PS3", "LRB"); "" outside 0-4.
const char* GetPlatformName(uint32_t index);

// A set of languages: bit i stands for code i.
struct LanguageSet {
    uint32_t mask = 0;

    bool Has(uint32_t code) const { return code < 32 && (mask >> code) & 1u; }
    // Writes the codes of the set, increasing, into codes (room for max) and
    // returns how many the set holds (codes 0-16 only).
    uint32_t ToList(uint32_t* codes, uint32_t max) const;
};

} // namespace System
