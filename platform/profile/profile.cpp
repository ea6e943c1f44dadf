#include "platform/profile/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Platform::Profile {

namespace {

std::string TrimProfileBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool ReadProfileLines(const char* path, std::vector<std::string>& lines)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::string content;
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof(piece), file)) > 0)
        content.append(piece, got);
    std::fclose(file);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// The section name of a "[name]" line, or false.
bool ProfileSectionName(const std::string& line, std::string& name)
{
    std::string trimmed = TrimProfileBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = TrimProfileBlanks(trimmed.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line, or false.
bool ProfileKeyValue(const std::string& line, std::string& key, std::string& value)
{
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = TrimProfileBlanks(line.substr(0, equals));
    value = TrimProfileBlanks(line.substr(equals + 1));
    return !key.empty();
}

} // namespace

size_t ReadString(const char* path, const char* section, const char* key, const char* defaultValue, char* buffer,
                  size_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::string found = defaultValue ? defaultValue : "";
    std::vector<std::string> lines;
    if (path && section && key && ReadProfileLines(path, lines)) {
        bool inSection = false;
        for (const std::string& line : lines) {
            std::string name;
            if (ProfileSectionName(line, name)) {
                inSection = strcasecmp(name.c_str(), section) == 0;
                continue;
            }
            std::string lineKey;
            std::string value;
            if (inSection && ProfileKeyValue(line, lineKey, value) && strcasecmp(lineKey.c_str(), key) == 0) {
                found = value;
                break;
            }
        }
    }
    size_t n = found.size() < size - 1 ? found.size() : size - 1;
    memcpy(buffer, found.data(), n);
    buffer[n] = 0;
    return n;
}

bool WriteString(const char* path, const char* section, const char* key, const char* value, unsigned mode)
{
    if (!path || !section || !key || !value)
        return false;
    std::vector<std::string> lines;
    struct stat existing;
    bool exists = stat(path, &existing) == 0;
    if (exists && !ReadProfileLines(path, lines))
        return false;
    // Where the section is, where its last entry is, and the key's own line.
    long sectionLine = -1;
    long lastInSection = -1;
    long keyLine = -1;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (ProfileSectionName(lines[i], name)) {
            inSection = sectionLine < 0 && strcasecmp(name.c_str(), section) == 0;
            if (inSection)
                sectionLine = lastInSection = long(i);
            continue;
        }
        std::string lineKey;
        std::string lineValue;
        if (!inSection || TrimProfileBlanks(lines[i]).empty())
            continue;
        lastInSection = long(i);
        if (keyLine < 0 && ProfileKeyValue(lines[i], lineKey, lineValue) && strcasecmp(lineKey.c_str(), key) == 0)
            keyLine = long(i);
    }
    std::string entry = std::string(key) + "=" + value;
    if (keyLine >= 0) {
        lines[size_t(keyLine)] = entry;
    } else if (sectionLine >= 0) {
        lines.insert(lines.begin() + lastInSection + 1, entry);
    } else {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";

    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, exists ? (existing.st_mode & 07777) : mode) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

} // namespace Platform::Profile
