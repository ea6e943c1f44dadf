// PNG bytes from outside: any input decodes or is refused, never a crash.
#include "platform/gui2d/pngimage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Platform::Gui2d::Bitmap bitmap;
    std::string error;
    if (Platform::Gui2d::DecodePng(data, size, &bitmap, &error)) {
        // A decoded bitmap is whole and premultiplied.
        const uint8_t* p = bitmap.GetBits();
        for (size_t i = 0, n = size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()); i < n; ++i, p += 4)
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3])
                __builtin_trap();
    }
    return 0;
}
