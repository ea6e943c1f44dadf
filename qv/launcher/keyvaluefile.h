#pragma once
// The key=value text files of buttons and animations: "key = value" settings (key
// lower-cased, both trimmed, a later key wins) and plain lines kept in file order.
// CR LF and LF end a line; lines may be of any length; empty lines are skipped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qv/common/hashtable.h"
#include "qv/common/str.h"

namespace qv::launcher {

class KeyValueFile {
public:
    using Map = qv::common::HashTable<const char*, qv::common::Str8*>;

    KeyValueFile() = default;
    ~KeyValueFile();
    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;

    // False (and failed) when the file cannot be opened; '\' in the path is '/'.
    bool Read(const char* path);
    void ReadBytes(const char* bytes, size_t size);

    bool Failed() const { return myFailed; }
    // The value of a key (lower case), or null.
    const char* Get(const char* key) const;
    // "%d,%d,%d" as red, green, blue; 0,0,0 when the key is missing.
    void GetColour(const char* key, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    const std::vector<qv::common::Str8>& GetPlainLines() const { return myPlainLines; }
    const Map& GetMap() const { return myMap; }

private:
    void AddLine(const char* line, size_t length);

    Map myMap;
    std::vector<qv::common::Str8> myPlainLines;
    bool myFailed = false;
};

// Trims characters 1 to 32 from both ends.
void TrimBlanks(qv::common::Str8& text);

} // namespace qv::launcher
