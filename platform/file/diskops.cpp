#include "platform/file/diskops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform::DiskOps {

namespace {

thread_local NativeError t_lastError = NativeError::None;
thread_local int32_t t_lastNumber = 0;

NativeError FromErrno(int error) {
    switch (error) {
    case 0: return NativeError::None;
    case ENOENT: return NativeError::FileNotFound;
    case ENOTDIR: return NativeError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return NativeError::AccessDenied;
    case EEXIST: return NativeError::AlreadyExists;
    case ENOSPC:
    case EDQUOT: return NativeError::DeviceFull;
    case ETXTBSY:
    case EBUSY: return NativeError::SharingViolation;
    case ENAMETOOLONG:
    case EOVERFLOW:
    case EMFILE:
    case ENFILE: return NativeError::Overflow;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return NativeError::DeviceNotReady;
    case EIO:
    case EUCLEAN:
    case EBADMSG: return NativeError::LowLevel;
    case ENOTEMPTY: return NativeError::NotEmpty;
    case EINVAL: return NativeError::InvalidArgument;
    default: return NativeError::Other;
    }
}

// True when the folder that would hold path exists.
bool ParentExists(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return true;
    if (slash == path)
        return true;
    char parent[4096];
    const size_t length = static_cast<size_t>(slash - path);
    if (length >= sizeof parent)
        return false;
    std::memcpy(parent, path, length);
    parent[length] = '\0';
    struct stat st;
    return ::stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
}

// creating: the call would have made the object, so a missing name can only be a
// missing folder on the way.
bool Fail(int error, const char* path = nullptr, bool creating = false) {
    t_lastNumber = error;
    NativeError kind = FromErrno(error);
    if (error == ENOENT && path != nullptr && (creating || !ParentExists(path)))
        kind = NativeError::PathNotFound;
    t_lastError = kind;
    return false;
}

bool Succeed() {
    t_lastError = NativeError::None;
    t_lastNumber = 0;
    return true;
}

bool CheckPath(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return Fail(EINVAL);
    return true;
}

} // namespace

NativeError GetLastError() { return t_lastError; }
void SetLastError(NativeError error) { t_lastError = error; }
int32_t GetLastErrorNumber() { return t_lastNumber; }

Handle Open(const char* path, uint32_t access, uint32_t disposition, uint32_t hint) {
    if (!CheckPath(path))
        return kInvalidHandle;
    int flags = O_CLOEXEC;
    if ((access & kAccessRead) && (access & kAccessWrite))
        flags |= O_RDWR;
    else if (access & kAccessWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    const bool creating = disposition != kOpenExisting;
    if (creating)
        flags |= O_CREAT;
    if (disposition == kCreateAlways)
        flags |= O_TRUNC;
    int fd;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(errno, path, creating);
        return kInvalidHandle;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(EISDIR);
        return kInvalidHandle;
    }
    if (hint != kHintNone)
        ::posix_fadvise(fd, 0, 0, hint == kHintRandom ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    Succeed();
    return fd;
}

bool Close(Handle handle) {
    if (handle < 0)
        return Fail(EBADF);
    return ::close(handle) == 0 ? Succeed() : Fail(errno);
}

int64_t Read(Handle handle, void* buffer, size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(handle, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    Succeed();
    return static_cast<int64_t>(done);
}

int64_t Write(Handle handle, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(handle, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return -1;
        }
        if (n == 0) {
            Fail(ENOSPC);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    Succeed();
    return static_cast<int64_t>(done);
}

int64_t Seek(Handle handle, int64_t offset, uint32_t origin) {
    const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (position < 0) {
        Fail(errno);
        return -1;
    }
    Succeed();
    return static_cast<int64_t>(position);
}

int64_t GetSize(Handle handle) {
    struct stat st;
    if (::fstat(handle, &st) != 0) {
        Fail(errno);
        return -1;
    }
    Succeed();
    return static_cast<int64_t>(st.st_size);
}

bool GetAttributes(const char* path, Attributes* attributes) {
    if (!CheckPath(path) || attributes == nullptr)
        return Fail(EINVAL);
    struct stat st;
    if (::stat(path, &st) != 0)
        return Fail(errno, path);
    attributes->isDirectory = S_ISDIR(st.st_mode);
    attributes->isReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return Succeed();
}

bool SetReadOnly(const char* path, bool readOnly) {
    if (!CheckPath(path))
        return false;
    struct stat st;
    if (::stat(path, &st) != 0)
        return Fail(errno, path);
    constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = readOnly ? (st.st_mode & 07777 & ~kWriteBits) : ((st.st_mode & 07777) | kWriteBits);
    return ::chmod(path, mode) == 0 ? Succeed() : Fail(errno, path);
}

bool GetTimes(const char* path, Times* times) {
    if (!CheckPath(path) || times == nullptr)
        return Fail(EINVAL);
    struct statx sx;
    if (::statx(AT_FDCWD, path, 0, STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME, &sx) != 0)
        return Fail(errno, path);
    times->access = sx.stx_atime.tv_sec;
    times->modification = sx.stx_mtime.tv_sec;
    times->creation = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return Succeed();
}

bool Touch(const char* path) {
    if (!CheckPath(path))
        return false;
    return ::utimensat(AT_FDCWD, path, nullptr, 0) == 0 ? Succeed() : Fail(errno, path);
}

bool CreateEmptyFile(const char* path) {
    if (!CheckPath(path))
        return false;
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno, path, true);
    ::close(fd);
    return Succeed();
}

bool DeleteFile(const char* path) {
    if (!CheckPath(path))
        return false;
    return ::unlink(path) == 0 ? Succeed() : Fail(errno, path);
}

bool CreateDirectory(const char* path) {
    if (!CheckPath(path))
        return false;
    return ::mkdir(path, 0777) == 0 ? Succeed() : Fail(errno, path, true);
}

bool RemoveDirectory(const char* path) {
    if (!CheckPath(path))
        return false;
    return ::rmdir(path) == 0 ? Succeed() : Fail(errno, path);
}

bool CopyFile(const char* source, const char* destination) {
    if (!CheckPath(source) || !CheckPath(destination))
        return false;
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(errno, source);
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return Fail(error);
    }
    const int out = ::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return Fail(error, destination, true);
    }
    int error = 0;
    bool ranged = true;
    for (;;) {
        ssize_t n;
        if (ranged) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF)) {
                ranged = false; // this pair of file systems needs the plain loop
                continue;
            }
        } else {
            char buffer[65536];
            n = ::read(in, buffer, sizeof buffer);
            if (n > 0 && Write(out, buffer, static_cast<size_t>(n)) != n) {
                error = t_lastNumber != 0 ? t_lastNumber : EIO;
                break;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
    }
    if (error == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(destination); // a half copy is worse than none
        return Fail(error);
    }
    return Succeed();
}

bool MoveFile(const char* source, const char* destination) {
    if (!CheckPath(source) || !CheckPath(destination))
        return false;
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return Succeed();
    if (errno != EINVAL && errno != ENOSYS)
        return Fail(errno, source);
    // No replace-free rename on this file system: link and unlink work for files.
    if (::link(source, destination) != 0)
        return Fail(errno, source);
    if (::unlink(source) != 0) {
        const int error = errno;
        ::unlink(destination);
        return Fail(error, source);
    }
    return Succeed();
}

struct Directory {
    DIR* dir;
};

Directory* OpenDirectory(const char* path) {
    if (!CheckPath(path))
        return nullptr;
    DIR* dir = ::opendir(path);
    if (dir == nullptr) {
        Fail(errno, path);
        return nullptr;
    }
    Succeed();
    return new Directory{dir};
}

bool ReadDirectory(Directory* directory, char* name, size_t nameSize, bool* isDirectory) {
    if (directory == nullptr || name == nullptr || nameSize == 0)
        return Fail(EINVAL);
    errno = 0;
    const dirent* found = ::readdir(directory->dir);
    if (found == nullptr) {
        if (errno != 0)
            return Fail(errno);
        Succeed();
        return false;
    }
    if (std::strlen(found->d_name) >= nameSize)
        return Fail(ENAMETOOLONG);
    std::memcpy(name, found->d_name, std::strlen(found->d_name) + 1);
    bool folder = found->d_type == DT_DIR;
    if (found->d_type == DT_UNKNOWN || found->d_type == DT_LNK) {
        struct stat st;
        folder = ::fstatat(::dirfd(directory->dir), found->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (isDirectory != nullptr)
        *isDirectory = folder;
    return Succeed();
}

void CloseDirectory(Directory* directory) {
    if (directory == nullptr)
        return;
    ::closedir(directory->dir);
    delete directory;
}

bool GetWorkingDirectory(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return Fail(EINVAL);
    if (::getcwd(buffer, size) == nullptr)
        return Fail(errno);
    return Succeed();
}

} // namespace Platform::DiskOps
