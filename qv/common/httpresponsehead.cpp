#include "qv/common/httpresponsehead.h"

#include <cstring>

namespace qv::common {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/<version> <three digits>[ <reason>]"; the status, or 0 when not one.
int ParseStatusLine(const char* line, size_t length)
{
    if (length < 5 || memcmp(line, "HTTP/", 5) != 0)
        return 0;
    size_t i = 5;
    if (i >= length || !IsDigit(line[i]))
        return 0;
    while (i < length && (IsDigit(line[i]) || line[i] == '.'))
        ++i;
    if (i >= length || line[i] != ' ')
        return 0;
    while (i < length && line[i] == ' ')
        ++i;
    if (i + 3 > length || !IsDigit(line[i]) || !IsDigit(line[i + 1]) || !IsDigit(line[i + 2]))
        return 0;
    if (i + 3 < length && line[i + 3] != ' ')
        return 0;
    int status = (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
    return status >= 100 ? status : 0;
}

bool NameIs(const char* line, size_t length, const char* name)
{
    size_t nameLength = strlen(name);
    if (length <= nameLength || line[nameLength] != ':')
        return false;
    for (size_t i = 0; i < nameLength; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != name[i])
            return false;
    }
    return true;
}

} // namespace

void HttpResponseHead::Reset()
{
    myStatus = 0;
    myLineCount = 0;
    myComplete = false;
    myUnreadable = false;
    myLocation.Clear();
}

bool HttpResponseHead::AddLine(const char* line, size_t length)
{
    if (myUnreadable)
        return false;
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    if (length > kMaxLineLength || ++myLineCount > kMaxLineCount) {
        myUnreadable = true;
        return false;
    }
    if (myStatus == 0 || myComplete) {
        // A new head: the first one, or the one after an interim or complete answer.
        int status = ParseStatusLine(line, length);
        if (status == 0) {
            myUnreadable = true;
            return false;
        }
        Reset();
        myLineCount = 1;
        myStatus = status;
        return true;
    }
    if (length == 0) {
        if (myStatus >= 200)
            myComplete = true;
        else
            myStatus = 0;  // an interim answer: the real one follows
        return true;
    }
    if (NameIs(line, length, "location")) {
        size_t start = strlen("location:");
        while (start < length && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        size_t end = length;
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        myLocation.Assign(line + start, int(end - start));
    }
    return true;
}

} // namespace qv::common
