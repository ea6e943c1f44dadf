// The online API library's answers from its service: a flat JSON object of texts with an
// optional list, and the save records (name, base64 bytes) a download carries.
#include "platform/sorvaneapi/servicebackend.h"

#include <cstddef>
#include <cstdint>

using qv::sorvanedll::ServiceRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ServiceRecord record;
    if (!qv::sorvanedll::DecodeServiceRecord(reinterpret_cast<const char*>(data), size, record))
        return 0;
    // What was read writes back to the same record.
    const std::string again = qv::sorvanedll::EncodeServiceRecord(record);
    ServiceRecord back;
    if (!qv::sorvanedll::DecodeServiceRecord(again.data(), again.size(), back) || back.values != record.values ||
        back.items != record.items)
        __builtin_trap();
    for (size_t i = 0; i + 1 < record.items.size(); i += 2) {
        std::string bytes;
        if (qv::sorvanedll::IsSafeSaveName(record.items[i]) &&
            qv::sorvanedll::DecodeSaveData(record.items[i + 1], bytes) &&
            qv::sorvanedll::EncodeSaveData(bytes) != record.items[i + 1])
            __builtin_trap();
    }
    (void)record.GetInt("result");
    (void)qv::sorvanedll::Utf8ToUtf16Text(record.Get("text"));
    return 0;
}
