#pragma once
// Writes each log line and a line feed to standard output.

#include "qv/common/logger.h"

namespace qv::common {

class ConsoleBackend : public LoggerBackend {
public:
    ConsoleBackend() : LoggerBackend(true) {}
    void Flush() override;
    void Write(const char* line) override;
};

} // namespace qv::common
