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

// Where the first section of a name starts and ends (the line after its last line), and
// the first line of key inside it.
struct ProfileSpot {
    long sectionLine = -1;
    long sectionEnd = -1;
    long lastEntry = -1; // the last non-blank line of the section
    long keyLine = -1;
    std::string value;
};

ProfileSpot FindProfileSpot(const std::vector<std::string>& lines, const char* section, const char* key)
{
    ProfileSpot spot;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (ProfileSectionName(lines[i], name)) {
            if (inSection) {
                spot.sectionEnd = long(i);
                return spot;
            }
            inSection = spot.sectionLine < 0 && strcasecmp(name.c_str(), section) == 0;
            if (inSection)
                spot.sectionLine = spot.lastEntry = long(i);
            continue;
        }
        if (!inSection || TrimProfileBlanks(lines[i]).empty())
            continue;
        spot.lastEntry = long(i);
        std::string lineKey;
        std::string lineValue;
        if (key && spot.keyLine < 0 && ProfileKeyValue(lines[i], lineKey, lineValue) &&
            strcasecmp(lineKey.c_str(), key) == 0) {
            spot.keyLine = long(i);
            spot.value = lineValue;
        }
    }
    if (inSection)
        spot.sectionEnd = long(lines.size());
    return spot;
}

bool g_failProfileRename = false;

} // namespace

void SetRenameFailureForTests(bool fail) { g_failProfileRename = fail; }

size_t ReadString(const char* path, const char* section, const char* key, const char* defaultValue, char* buffer,
                  size_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::string found = defaultValue ? defaultValue : "";
    std::vector<std::string> lines;
    if (path && section && key && ReadProfileLines(path, lines)) {
        ProfileSpot spot = FindProfileSpot(lines, section, key);
        if (spot.keyLine >= 0)
            found = spot.value;
    }
    size_t n = found.size() < size - 1 ? found.size() : size - 1;
    memcpy(buffer, found.data(), n);
    buffer[n] = 0;
    return n;
}

uint32_t ReadInt(const char* path, const char* section, const char* key, int32_t defaultValue)
{
    std::vector<std::string> lines;
    if (!path || !section || !key || !ReadProfileLines(path, lines))
        return uint32_t(defaultValue);
    ProfileSpot spot = FindProfileSpot(lines, section, key);
    if (spot.keyLine < 0)
        return uint32_t(defaultValue);
    const std::string& text = spot.value;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Wrapping arithmetic: an overlong number gives its low 32 bits, never undefined behaviour.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    return negative ? 0u - value : value;
}

size_t ReadSectionNames(const char* path, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (size == 1)
        return 0;
    buffer[1] = 0;
    std::vector<std::string> lines;
    if (!path || !ReadProfileLines(path, lines))
        return 0;
    std::string list;
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        std::string name;
        if (!ProfileSectionName(line, name))
            continue;
        bool repeated = false;
        for (const std::string& earlier : seen)
            repeated = repeated || strcasecmp(earlier.c_str(), name.c_str()) == 0;
        if (repeated)
            continue;
        seen.push_back(name);
        list += name;
        list += '\0';
    }
    if (list.empty())
        return 0;
    if (list.size() + 1 <= size) {
        memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = 0;
        return list.size();
    }
    memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

bool WriteString(const char* path, const char* section, const char* key, const char* value, unsigned mode)
{
    if (!path || !*path || !section || !key)
        return false;
    std::vector<std::string> lines;
    struct stat existing;
    bool exists = stat(path, &existing) == 0;
    if (exists && !ReadProfileLines(path, lines))
        return false;
    ProfileSpot spot = FindProfileSpot(lines, section, key);
    if (!value) {
        if (spot.keyLine < 0)
            return true; // nothing to delete
        // Every line of the key goes: a duplicate left behind would read back as the value.
        do {
            lines.erase(lines.begin() + spot.keyLine);
            spot = FindProfileSpot(lines, section, key);
        } while (spot.keyLine >= 0);
    } else {
        std::string entry = std::string(key) + "=" + value;
        if (spot.keyLine >= 0) {
            lines[size_t(spot.keyLine)] = entry;
        } else if (spot.sectionLine >= 0) {
            lines.insert(lines.begin() + spot.lastEntry + 1, entry);
        } else {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        }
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
        ok = !g_failProfileRename && rename(temporary.c_str(), path) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

} // namespace Platform::Profile
