// A launcher text file's bytes: UTF-8 (bad sequences replaced), lines of a key and a
// text, long lines read in pieces. Every entry read must be a terminated text.
#include "qv/launcher/localization.h"

#include <cstddef>
#include <cstdint>

using qv::launcher::LocalizationParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LocalizationParser::Table table;
    LocalizationParser::ReadBytes(reinterpret_cast<const char*>(data), size, table);
    LocalizationParser::Table::Iterator it(table);
    while (it.Next()) {
        if (!it.GetKey()[0] || !it.GetValue())
            __builtin_trap();  // keys are never empty
        (void)it.GetValue()->Length();
    }
    LocalizationParser::Clear(table);
    return 0;
}
