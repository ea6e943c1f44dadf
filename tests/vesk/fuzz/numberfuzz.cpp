// Text to number through every reader of the player: decimal and integer parsing in
// every radix, a string value's number conversion and the byte string's decimal.
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/text/bytestring.h"

#include <cstring>
#include <string>

int VeskFuzzParseNumber(const uint8_t* data, size_t size) {
    VeskTest::StartFuzzLibrary();
    const std::string text(reinterpret_cast<const char*>(data), size); // stops at an embedded NUL when read as C text
    const char* c = text.c_str();
    for (int32_t radix = 2; radix <= 36; ++radix) {
        int32_t out = 0;
        Vesk::ParseInteger(c, &out, radix, true);
        Vesk::ParseInteger(c, &out, radix, false);
    }
    double d = 0;
    Vesk::ParseDecimal(c, &d, true);
    Vesk::ParseDecimal(c, &d, false);
    (void)Vesk::ParseDecimalText(c);
    (void)Vesk::TextToNumber(c);
    Vesk::CorePlayer core;
    for (int32_t version : {5, 6, 7}) {
        core.scriptVersion = version;
        Vesk::ScriptValue value{};
        if (value.SetText(&core, c, version)) {
            const double n = Vesk::ToNumberValue(&core, value);
            char number[Vesk::kNumberTextCapacity];
            Vesk::NumberToText(n, number);
            (void)Vesk::ToBooleanValue(&core, value);
            (void)Vesk::ToInt32Value(&core, value);
        }
        value.Release();
    }
    return 0;
}
