#pragma once
// A UTF-8 buffer from the memory manager, for the data coding of strings.

#include <cstdint>

namespace Ostrel {

class StringConverter {
public:
    // Room for characters Latin-1 or UTF-16 characters in UTF-8: 3 bytes each.
    explicit StringConverter(int32_t characters = 0);
    ~StringConverter() { Destroy(); }
    StringConverter(const StringConverter&) = delete;
    StringConverter& operator=(const StringConverter&) = delete;

    void SetFromLatin1(const char* text, bool forceTerminator);
    // Utf8ToLatin1 of the data into destination; a room of 0 writes nothing.
    uint32_t ToLatin1(char* destination, uint16_t room, bool forceTerminator) const;
    // Ends the text at length - 1 when it lies inside the buffer (a length of 0 empties it).
    uint16_t Cut(uint16_t length);

    char* GetData() const { return m_data; }
    int32_t GetCapacity() const { return m_capacity; }
    void Destroy();

private:
    char* m_data = nullptr;
    int32_t m_capacity = 0;
};

} // namespace Ostrel
