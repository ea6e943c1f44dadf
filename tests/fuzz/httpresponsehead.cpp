// The head of an HTTP answer comes from any server: fed line by line it must never
// crash, and a head it calls complete has a status between 200 and 999.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qv/common/httpresponsehead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qv::common::HttpResponseHead head;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\n') {
            size_t end = i < size ? i + 1 : i;
            if (end > start && !head.AddLine(text + start, end - start))
                break;
            start = end;
        }
    }
    if (head.IsComplete() && (head.GetStatus() < 200 || head.GetStatus() > 999))
        abort();
    if (head.GetLocation().Length() < 0)
        abort();
    return 0;
}
