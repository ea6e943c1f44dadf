// The launcher's command line: NUL-separated words as the process receives them,
// decoded and parsed, then asked for switches the way the launcher asks.
#include "qv/common/commandline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using qv::common::CommandLine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<qv::common::Str16> words = CommandLine::DecodeWords(reinterpret_cast<const char*>(data), size);
    CommandLine line(words);
    std::vector<qv::common::Str8> names;
    line.ListSwitchNames(names);
    for (const qv::common::Str8& name : names) {
        const char* text = name.GetBuffer();
        line.HasSwitch(text);
        line.GetSwitchValue(text);
        qv::common::Str8 value;
        line.GetSwitchString(text, value);
        int number = 0;
        line.GetSwitchInt(text, number);
        float real = 0;
        line.GetSwitchFloat(text, real);
    }
    line.HasSwitch("");
    return 0;
}
