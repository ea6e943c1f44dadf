#include "platform/hostfile/hostfileos.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace Platform::HostFileOS {

namespace {

std::string Native(const char* path) {
    std::string s(path ? path : "");
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

void CopyName(const char* source, char* name, size_t nameSize) {
    if (!name || nameSize == 0)
        return;
    std::strncpy(name, source, nameSize - 1);
    name[nameSize - 1] = '\0';
}

} // namespace

Handle Open(const char* path, uint32_t mode) {
    static constexpr int kFlags[] = {O_RDWR, O_RDONLY, O_RDWR | O_CREAT, O_RDWR | O_CREAT | O_TRUNC,
                                     O_RDWR | O_CREAT | O_EXCL};
    if (mode >= sizeof kFlags / sizeof kFlags[0] || !path)
        return kInvalidHandle;
    const int fd = ::open(Native(path).c_str(), kFlags[mode] | O_CLOEXEC, 0666);
    if (fd < 0)
        return kInvalidHandle;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kInvalidHandle;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
}

bool Close(Handle handle) { return ::close(handle) == 0; }

bool ReadExact(Handle handle, void* buffer, size_t size) {
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(handle, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteExact(Handle handle, const void* buffer, size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(handle, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t Seek(Handle handle, int64_t offset, uint32_t origin) {
    static constexpr int kWhence[] = {SEEK_CUR, SEEK_END, SEEK_SET};
    if (origin > 2)
        return -1;
    return ::lseek(handle, off_t(offset), kWhence[origin]);
}

bool Flush(Handle handle) { return ::fsync(handle) == 0; }

bool Delete(const char* path) { return ::unlink(Native(path).c_str()) == 0; }

bool Copy(const char* source, const char* destination) {
    const int in = ::open(Native(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(Native(destination).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteExact(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ::close(out) == 0 && ok;
}

bool CreateDirectory(const char* path) { return ::mkdir(Native(path).c_str(), 0777) == 0; }

bool GetStatus(const char* path, Status* status) {
    struct stat st;
    if (!path || ::stat(Native(path).c_str(), &st) != 0)
        return false;
    status->size = uint64_t(st.st_size);
    status->accessTime = int64_t(st.st_atime);
    status->modificationTime = int64_t(st.st_mtime);
    status->changeTime = int64_t(st.st_ctime);
    status->mode = uint32_t(st.st_mode & 07777);
    status->isDirectory = S_ISDIR(st.st_mode);
    status->isRegular = S_ISREG(st.st_mode);
    return true;
}

struct Search {
    DIR* directory;
    std::string pattern;
};

bool FindNext(Search* search, char* name, size_t nameSize) {
    if (!search)
        return false;
    while (const dirent* entry = ::readdir(search->directory)) {
        if (::fnmatch(search->pattern.c_str(), entry->d_name, 0) == 0) {
            CopyName(entry->d_name, name, nameSize);
            return true;
        }
    }
    return false;
}

Search* FindFirst(const char* pattern, char* name, size_t nameSize) {
    if (!pattern)
        return nullptr;
    const std::string native = Native(pattern);
    const size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    Search* search = new (std::nothrow) Search{nullptr, slash == std::string::npos ? native : native.substr(slash + 1)};
    if (!search)
        return nullptr;
    search->directory = ::opendir(folder.c_str());
    if (!search->directory || !FindNext(search, name, nameSize)) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

void FindClose(Search* search) {
    if (!search)
        return;
    if (search->directory)
        ::closedir(search->directory);
    delete search;
}

} // namespace Platform::HostFileOS
