#include "platform/crypto/keyfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/crypto/securebytes.h"

namespace Platform::Crypto {

namespace {

bool KeyFileMakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool KeyFileReadExact(int fd, void* key, size_t size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || size_t(info.st_size) != size)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(key) + done, size - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string GetUserConfigPath(const char* relative)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/" + (relative ? relative : "");
}

bool LoadOrCreateKeyFile(const std::string& path, void* key, size_t size)
{
    if (path.empty() || !key || size == 0)
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool ok = KeyFileReadExact(fd, key, size);
        ::close(fd);
        if (!ok)
            Wipe(key, size);
        return ok;
    }
    if (errno != ENOENT || !KeyFileMakeFolders(path))
        return false;
    if (!RandomBytes(key, size))
        return false;
    // Written under a temporary name and linked in, so a reader never sees half a key.
    const std::string temporary = path + ".new";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Wipe(key, size);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, static_cast<const char*>(key) + done, size - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
        // Another process made the key first: use that one.
        ::unlink(temporary.c_str());
        Wipe(key, size);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        ok = KeyFileReadExact(fd, key, size);
        ::close(fd);
        if (!ok)
            Wipe(key, size);
        return ok;
    }
    ::unlink(temporary.c_str());
    if (!ok)
        Wipe(key, size);
    return ok;
}

} // namespace Platform::Crypto
