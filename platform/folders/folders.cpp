#include "platform/folders/folders.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Platform::Folders {

namespace {

bool CopyFolderPath(const std::string& path, char* buffer, size_t size)
{
    if (!buffer || size == 0 || path.empty() || path.size() + 1 > size)
        return false;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

// An environment path counts only when absolute, as the base-directory rules ask.
bool AbsoluteEnv(const char* name, std::string& value)
{
    const char* text = getenv(name);
    if (!text || text[0] != '/')
        return false;
    value = text;
    return true;
}

} // namespace

bool CreateFolderTree(const char* path)
{
    if (!path || !*path)
        return false;
    std::string partial;
    const std::string whole = path;
    size_t at = 0;
    while (at <= whole.size()) {
        size_t slash = whole.find('/', at);
        if (slash == std::string::npos)
            slash = whole.size();
        partial = whole.substr(0, slash);
        at = slash + 1;
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool GetUserDataFolder(char* buffer, size_t size, bool create)
{
    std::string base;
    if (!AbsoluteEnv("XDG_CONFIG_HOME", base)) {
        if (!AbsoluteEnv("HOME", base))
            return false;
        base += "/.config";
    }
    if (create)
        CreateFolderTree(base.c_str());
    return CopyFolderPath(base, buffer, size);
}

bool GetCommonDataFolder(char* buffer, size_t size, bool create)
{
    std::string base = "/etc/xdg";
    if (const char* dirs = getenv("XDG_CONFIG_DIRS")) {
        std::string first(dirs, strcspn(dirs, ":"));
        if (!first.empty() && first[0] == '/')
            base = first;
    }
    if (create)
        CreateFolderTree(base.c_str());
    return CopyFolderPath(base, buffer, size);
}

bool GetCurrentFolder(char* buffer, size_t size)
{
    return buffer && size > 0 && getcwd(buffer, size) != nullptr;
}

} // namespace Platform::Folders
