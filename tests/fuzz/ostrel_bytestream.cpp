// Reads core types from outside bytes in an order taken from the input itself: the first
// byte counts script steps, each following script byte picks the next type to read.
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/qallocator.h"

#include <cstddef>
#include <cstdint>

namespace Core = Ostrel::DOCoreTypes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t steps = data[0] % 16;
    const size_t scriptEnd = 1 + steps < size ? 1 + steps : size;
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    buffer->Write(data + scriptEnd, static_cast<uint32_t>(size - scriptEnd));
    Ostrel::ByteStream stream(buffer);
    buffer->ReleaseRef();
    for (size_t i = 1; i < scriptEnd; ++i) {
        switch (data[i] % 12) {
        case 0: { bool v; Core::Extract(stream, v); break; }
        case 1: { uint16_t v; Core::Extract(stream, v); break; }
        case 2: { int32_t v; Core::Extract(stream, v); break; }
        case 3: { uint64_t v; Core::Extract(stream, v); break; }
        case 4: { double v; Core::Extract(stream, v); break; }
        case 5: { Ostrel::String v("old"); Core::Extract(stream, v); break; }
        case 6: { char v[8] = {}; Core::ExtractText(stream, v, sizeof(v)); break; }
        case 7: { Ostrel::qBuffer v(16, 2); Core::Extract(stream, v); break; }
        case 8: { Ostrel::qVector<Ostrel::String> v; Core::ExtractList(stream, v); break; }
        case 9: { Ostrel::qVector<uint32_t> v; Core::ExtractList(stream, v); break; }
        case 10: { Ostrel::DateTime v; Core::Extract(stream, v); break; }
        default: { Ostrel::Buffer v(1); Core::Extract(stream, v); break; }
        }
    }
    return 0;
}
