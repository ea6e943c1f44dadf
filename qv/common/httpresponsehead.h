#pragma once
// The head of an HTTP answer, read line by line as the peer sends it: the status code
// and the Location header. Interim answers (1xx) are replaced by the one that follows.

#include <cstddef>

#include "qv/common/str.h"

namespace qv::common {

class HttpResponseHead {
public:
    static constexpr size_t kMaxLineLength = 16384;
    static constexpr int kMaxLineCount = 200;

    void Reset();
    // Feeds one line (CRLF or LF ended). False, and the head marked unreadable, when the
    // first line is no status line or a line or the head is too long.
    bool AddLine(const char* line, size_t length);

    // The empty line after a final (not 1xx) status has been seen.
    bool IsComplete() const { return myComplete; }
    bool IsUnreadable() const { return myUnreadable; }
    bool HasStatus() const { return myStatus != 0; }
    int GetStatus() const { return myStatus; }
    const Str8& GetLocation() const { return myLocation; }

private:
    int myStatus = 0;
    int myLineCount = 0;
    bool myComplete = false;
    bool myUnreadable = false;
    Str8 myLocation;
};

} // namespace qv::common
