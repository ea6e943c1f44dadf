#pragma once
// Writes each log line with "\r\n" to launcher_log.txt in the working folder (created
// or truncated, never rotated) and flushes after every line, so the log survives a
// crash up to its last line. A file that cannot be opened makes this backend silent.

#include <cstdio>

#include "qv/common/logger.h"

namespace qv::common {

class NonRotFileBackend : public LoggerBackend {
public:
    static constexpr const char* kFileName = "launcher_log.txt";

    // path: the test seam; the program uses kFileName.
    explicit NonRotFileBackend(const char* path = kFileName);
    ~NonRotFileBackend() override;
    NonRotFileBackend(const NonRotFileBackend&) = delete;
    NonRotFileBackend& operator=(const NonRotFileBackend&) = delete;

    bool IsOpen() const { return myFile != nullptr; }
    void Flush() override;
    void Write(const char* line) override;

private:
    FILE* myFile;
};

} // namespace qv::common
