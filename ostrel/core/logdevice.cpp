#include "ostrel/core/logdevice.h"

#include "ostrel/core/string.h"

namespace Ostrel {

void LogDevice::DropReference(bool deleteWhenLast) {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1 && deleteWhenLast)
        delete this;
}

void LogDeviceConsole::Output(const String& text) {
    FILE* stream = m_stream ? m_stream : stdout;
    std::fprintf(stream, "%s\n", text.CStr() ? text.CStr() : "");
    std::fflush(stream);
}

} // namespace Ostrel
