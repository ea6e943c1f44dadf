#include "qv/common/consolebackend.h"

#include <cstdio>

namespace qv::common {

void ConsoleBackend::Flush()
{
    fflush(stdout);
}

void ConsoleBackend::Write(const char* line)
{
    QV_ASSERT(line != nullptr);
    puts(line);
}

} // namespace qv::common
