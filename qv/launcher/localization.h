#pragma once
// The launcher's texts by key, from "<tag>_loc.txt" files (UTF-8): a default file per
// language and an optional product file whose keys override the default ones. Each
// line is a key, blanks or tabs, and the text; "\n" in a text is a line feed; a key
// without text maps to itself; a later line of the same key wins.

#include <cstddef>
#include <cstdint>

#include "qv/common/hashtable.h"
#include "qv/common/str.h"

namespace qv::common {
class CommandLine;
}

namespace qv::launcher {

class LocalizationParser {
public:
    static constexpr int kMaxReadCharacters = 4095;  // a longer line is read as two
    using Table = qv::common::HashTable<const char16_t*, qv::common::Str16*>;

    // Loaded on first use from the process's command line, product id and current
    // folder; never destroyed.
    static LocalizationParser* GetInstance();

    // The test seam: loads with the given command line and product id, reading
    // "lang.txt" and the "data" folder under folder (null: the current folder).
    LocalizationParser(const qv::common::CommandLine& commandLine, int32_t productId, const char* folder = nullptr);
    ~LocalizationParser();
    LocalizationParser(const LocalizationParser&) = delete;
    LocalizationParser& operator=(const LocalizationParser&) = delete;

    // The product text, else the default text, else the key itself (added to the
    // default table). Valid for the parser's life.
    const char16_t* GetText(const char16_t* key);
    // The language tag the texts were loaded for.
    const qv::common::Str8& GetLoadedLanguage() const { return myLanguage; }

    // Reads one file into table; false when it cannot be opened.
    static bool ReadFile(const char* path, Table& table);
    // The same from a file's bytes.
    static void ReadBytes(const char* bytes, size_t size, Table& table);
    static void Clear(Table& table);

private:
    Table myDefault;
    Table myProduct;
    qv::common::Str8 myLanguage;
};

// The language tag: the "lng" switch (also written as "LastLanguage" in section
// "Settings" of the settings file), else the first 5 characters of "lang.txt" trimmed
// (empty: "en-US"), else "en-US". folder null: the current folder.
void GetLanguage(qv::common::Str8& tag);
void GetLanguage(const qv::common::CommandLine& commandLine, const char* folder, qv::common::Str8& tag);
// The language part of a tag read as "%2s-%2s", else "en".
void GetLanguageCode(qv::common::Str8& code);
void GetLanguageCode(const char* tag, qv::common::Str8& code);

} // namespace qv::launcher
