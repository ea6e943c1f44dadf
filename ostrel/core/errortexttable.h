#pragma once
// Texts of result codes: codes of the middleware's own facilities come from registered
// tables, all others from the operating system.

#include <cstddef>
#include <cstdint>

namespace Ostrel {

class ErrorTextTable {
public:
    static constexpr uint32_t kSlots = 4;
    static constexpr uint32_t kCustomerBit = 0x20000000;
    static constexpr uint32_t kFacadeFacility = 0x10;
    static constexpr uint32_t kFacadeNotInitialized = 0xE0100000;

    // texts is indexed by the low 16 bits of a code; count bounds it, and a null entry
    // is a hole.
    ErrorTextTable(const char* const* texts, uint32_t count, uint32_t facility);
    ~ErrorTextTable();
    ErrorTextTable(const ErrorTextTable&) = delete;
    ErrorTextTable& operator=(const ErrorTextTable&) = delete;

    // The text of index, or none.
    const char* GetText(uint32_t index) const;
    static const ErrorTextTable* GetTable(uint32_t facility);
    // Registers the facility-0 table (once).
    static void RegisterSystemTable();

private:
    const char* const* m_texts;
    uint32_t m_count;
    uint32_t m_facility;
};

// Writes the text of code into buffer, cut to size - 1 characters and terminated; a
// size of 0 writes nothing. "Unknown error code" for a code without a text; any facade
// code other than "not initialized" leaves the buffer as it was.
void GetErrorText(uint32_t code, char* buffer, size_t size);

} // namespace Ostrel
