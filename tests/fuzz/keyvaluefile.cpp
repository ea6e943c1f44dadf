// The launcher's button and animation files: key=value lines and plain lines (CR LF or
// LF, any length), colours read as "%d,%d,%d", plain lines read as animation keyframes.
#include "qv/launcher/animation.h"
#include "qv/launcher/keyvaluefile.h"

#include <cstddef>
#include <cstdint>

using qv::launcher::KeyValueFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyValueFile file;
    file.ReadBytes(reinterpret_cast<const char*>(data), size);
    uint8_t r, g, b;
    for (const char* key : {"normaltext", "overtext", "downtext", "outtext"})
        file.GetColour(key, r, g, b);
    for (const char* key : {"width", "height", "normal", "looping", "loopfrom"})
        if (const char* value = file.Get(key))
            (void)qv::common::TextLength8(value);
    for (const qv::common::Str8& line : file.GetPlainLines()) {
        if (line.IsEmpty())
            __builtin_trap(); // empty lines are skipped
        qv::common::Str8 path;
        int32_t duration = 0;
        bool alpha = false;
        qv::launcher::Animation::ParseKeyframeLine(line.GetBuffer(), path, duration, alpha);
        (void)path.Length();
    }
    return 0;
}
