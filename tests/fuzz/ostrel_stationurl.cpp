// A station URL text from outside: parsed, read through its accessors and formatted again.
#include "ostrel/core/stationurl.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ostrel::StationURL url(text.c_str());
    url.IsValid();
    url.GetAddress();
    url.GetIntParam("PID", 0);
    uint8_t bytes[8];
    url.GetBinaryParam("key", bytes, sizeof(bytes));
    url.ParamCount(true);
    url.SetPort(3074);
    Ostrel::StationURL again(url.GetURL());
    again.IsValid();
    return 0;
}
