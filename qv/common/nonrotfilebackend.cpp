#include "qv/common/nonrotfilebackend.h"

namespace qv::common {

NonRotFileBackend::NonRotFileBackend(const char* path) : LoggerBackend(true), myFile(fopen(path, "w+b"))
{
}

NonRotFileBackend::~NonRotFileBackend()
{
    if (myFile)
        fclose(myFile);
}

void NonRotFileBackend::Flush()
{
    if (myFile)
        fflush(myFile);
}

void NonRotFileBackend::Write(const char* line)
{
    if (!myFile)
        return;
    fputs(line, myFile);
    fputs("\r\n", myFile);
    Flush();
}

} // namespace qv::common
