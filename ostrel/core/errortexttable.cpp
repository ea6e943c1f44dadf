#include "ostrel/core/errortexttable.h"

#include "platform/error/sysmessage.h"

#include <atomic>
#include <cstring>

namespace Ostrel {

namespace {

const char* const kSystemTexts[] = {
    "Insufficient Memory",
    "Illegal Memory Access",
    "Win32 function returned an error",
    "Index out of bound",
    "Duplicated key within the collection",
    "The item was in use, and could not be deleted",
    "The item was not found",
    "An access beyond the end of the collection has occured",
    "Object not initialized",
    "Feature not implemented",
    "IDGenerator is out of ID",
    "Internal Exception",
    "Timeout occured",
    "Child process could not be launched",
    "Invalid operation",
    "Multiple instances not allowed",
    "Multiple exception handlers not allowed",
    nullptr,
    "Parameter out of range",
    "Assertion Failed",
    "Deadlock detected",
    "Pontrel has not been initialized",
    "Invalid parameter",
    "IO error",
    nullptr,
    "Buffer extraction overflow",
    "Invalid wait",
    "Access denied",
    "Operation denied",
};

constexpr const char* kUnknown = "Unknown error code";
constexpr const char* kFacadeText = "The facade is not initialized";

std::atomic<const ErrorTextTable*> s_tables[ErrorTextTable::kSlots];

void Copy(const char* text, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

} // namespace

ErrorTextTable::ErrorTextTable(const char* const* texts, uint32_t count, uint32_t facility)
    : m_texts(texts), m_count(count), m_facility(facility) {
    if (facility < kSlots)
        s_tables[facility].store(this, std::memory_order_release);
}

ErrorTextTable::~ErrorTextTable() {
    if (m_facility < kSlots) {
        const ErrorTextTable* self = this;
        s_tables[m_facility].compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    m_texts = nullptr;
}

const char* ErrorTextTable::GetText(uint32_t index) const {
    return m_texts != nullptr && index < m_count ? m_texts[index] : nullptr;
}

const ErrorTextTable* ErrorTextTable::GetTable(uint32_t facility) {
    if (facility >= kSlots)
        return nullptr;
    RegisterSystemTable();
    return s_tables[facility].load(std::memory_order_acquire);
}

void ErrorTextTable::RegisterSystemTable() {
    static ErrorTextTable table(kSystemTexts, sizeof kSystemTexts / sizeof kSystemTexts[0], 0);
}

void GetErrorText(uint32_t code, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    if (code & ErrorTextTable::kCustomerBit) {
        const uint32_t facility = (code >> 16) & 0xFFF;
        if (facility == ErrorTextTable::kFacadeFacility) {
            if (code == ErrorTextTable::kFacadeNotInitialized)
                Copy(kFacadeText, buffer, size);
            return;
        }
        // A facility without a table, an index beyond it and its holes have no text.
        const ErrorTextTable* table = ErrorTextTable::GetTable(facility);
        const char* text = table ? table->GetText(code & 0xFFFF) : nullptr;
        Copy(text ? text : kUnknown, buffer, size);
        return;
    }
    if (!::Platform::GetSystemMessage(code, buffer, size))
        Copy(kUnknown, buffer, size);
}

} // namespace Ostrel
