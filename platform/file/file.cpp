#include "platform/file/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

thread_local FileError t_lastError = FileError::None;

FileError FromErrno(int error) {
    switch (error) {
    case 0: return FileError::None;
    case ENOENT: return FileError::NotFound;
    case ENOTDIR: return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::AccessDenied;
    case EEXIST: return FileError::AlreadyExists;
    case ENOSPC:
    case EDQUOT: return FileError::DeviceFull;
    case ENOTEMPTY: return FileError::NotEmpty;
    case EISDIR: return FileError::IsDirectory;
    case EMFILE:
    case ENFILE: return FileError::TooManyOpen;
    case EINVAL:
    case EBADF:
    case ENAMETOOLONG: return FileError::BadParameter;
    case EIO: return FileError::IoError;
    default: return FileError::Other;
    }
}

// A missing file whose folder is missing too is a path error, as callers that create
// the folder and retry expect.
FileError MissingKind(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr || slash == path)
        return FileError::NotFound;
    char parent[4096];
    size_t length = static_cast<size_t>(slash - path);
    if (length >= sizeof parent)
        return FileError::NotFound;
    std::memcpy(parent, path, length);
    parent[length] = '\0';
    struct stat st;
    if (stat(parent, &st) != 0 || !S_ISDIR(st.st_mode))
        return FileError::PathNotFound;
    return FileError::NotFound;
}

bool Fail(int error, const char* path = nullptr) {
    t_lastError = (error == ENOENT && path != nullptr) ? MissingKind(path) : FromErrno(error);
    return false;
}

bool Ok() {
    t_lastError = FileError::None;
    return true;
}

} // namespace

FileError GetLastFileError() { return t_lastError; }

FileHandle OpenFile(const char* path, uint32_t flags) {
    if (path == nullptr || (flags & (kFileRead | kFileWrite)) == 0) {
        t_lastError = FileError::BadParameter;
        return kInvalidFile;
    }
    int mode = (flags & kFileRead) && (flags & kFileWrite) ? O_RDWR : (flags & kFileWrite) ? O_WRONLY : O_RDONLY;
    if (flags & kFileCreate)
        mode |= O_CREAT;
    if (flags & kFileTruncate)
        mode |= O_TRUNC;
    if ((flags & kFileExclusive) && (flags & kFileCreate))
        mode |= O_EXCL;
    if (flags & kFileAppend)
        mode |= O_APPEND;
    mode |= O_CLOEXEC;
    int fd;
    do {
        fd = ::open(path, mode, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(errno, path);
        return kInvalidFile;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        t_lastError = FileError::IsDirectory;
        return kInvalidFile;
    }
    Ok();
    return fd;
}

bool CloseFile(FileHandle file) {
    if (file < 0)
        return Fail(EBADF);
    return ::close(file) == 0 ? Ok() : Fail(errno);
}

int64_t ReadFile(FileHandle file, void* buffer, size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(file, bytes + done, size - done);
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
    Ok();
    return static_cast<int64_t>(done);
}

int64_t WriteFile(FileHandle file, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(file, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    Ok();
    return static_cast<int64_t>(done);
}

int64_t ReadFileAt(FileHandle file, void* buffer, size_t size, uint64_t position) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(file, bytes + done, size - done, static_cast<off_t>(position + done));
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
    Ok();
    return static_cast<int64_t>(done);
}

int64_t WriteFileAt(FileHandle file, const void* buffer, size_t size, uint64_t position) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(file, bytes + done, size - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    Ok();
    return static_cast<int64_t>(done);
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(file, static_cast<off_t>(offset), whence);
    if (position < 0) {
        Fail(errno);
        return -1;
    }
    Ok();
    return static_cast<int64_t>(position);
}

int64_t GetFileSize(FileHandle file) {
    struct stat st;
    if (fstat(file, &st) != 0) {
        Fail(errno);
        return -1;
    }
    Ok();
    return static_cast<int64_t>(st.st_size);
}

bool SetFileSize(FileHandle file, uint64_t size) {
    return ::ftruncate(file, static_cast<off_t>(size)) == 0 ? Ok() : Fail(errno);
}

bool FlushFile(FileHandle file) { return ::fsync(file) == 0 ? Ok() : Fail(errno); }

bool GetFileInfo(const char* path, FileInfo* info) {
    if (path == nullptr || info == nullptr)
        return Fail(EINVAL);
    struct stat st;
    if (::stat(path, &st) != 0)
        return Fail(errno, path);
    info->size = static_cast<uint64_t>(st.st_size);
    info->accessTime = static_cast<int64_t>(st.st_atim.tv_sec);
    info->modificationTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    info->changeTime = static_cast<int64_t>(st.st_ctim.tv_sec);
    info->isDirectory = S_ISDIR(st.st_mode);
    info->isReadOnly = (st.st_mode & S_IWUSR) == 0;
    return Ok();
}

bool FileExists(const char* path) {
    struct stat st;
    if (path == nullptr)
        return Fail(EINVAL);
    return ::stat(path, &st) == 0 ? Ok() : Fail(errno, path);
}

bool SetFileReadOnly(const char* path, bool readOnly) {
    struct stat st;
    if (path == nullptr)
        return Fail(EINVAL);
    if (::stat(path, &st) != 0)
        return Fail(errno, path);
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path, mode) == 0 ? Ok() : Fail(errno, path);
}

bool TouchFile(const char* path) {
    if (path == nullptr)
        return Fail(EINVAL);
    return ::utimensat(AT_FDCWD, path, nullptr, 0) == 0 ? Ok() : Fail(errno, path);
}

bool DeleteFile(const char* path) {
    if (path == nullptr)
        return Fail(EINVAL);
    return ::unlink(path) == 0 ? Ok() : Fail(errno, path);
}

bool MoveFile(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr)
        return Fail(EINVAL);
    // link + unlink would refuse folders; rename without replacing is renameat2.
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return Ok();
    return Fail(errno, source);
}

bool CopyFile(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr)
        return Fail(EINVAL);
    FileHandle in = OpenFile(source, kFileRead);
    if (in == kInvalidFile)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0) {
        int error = errno;
        ::close(in);
        return Fail(error);
    }
    FileHandle out = OpenFile(destination, kFileWrite | kFileCreate | kFileExclusive);
    if (out == kInvalidFile) {
        FileError error = t_lastError;
        ::close(in);
        t_lastError = error;
        return false;
    }
    char buffer[65536];
    for (;;) {
        int64_t n = ReadFile(in, buffer, sizeof buffer);
        if (n < 0 || (n > 0 && WriteFile(out, buffer, static_cast<size_t>(n)) != n)) {
            FileError error = t_lastError;
            ::close(in);
            ::close(out);
            ::unlink(destination); // a half copy is worse than none
            t_lastError = error;
            return false;
        }
        if (n == 0)
            break;
    }
    ::fchmod(out, st.st_mode & 07777);
    ::close(in);
    return ::close(out) == 0 ? Ok() : Fail(errno);
}

bool CreateDirectory(const char* path) {
    if (path == nullptr)
        return Fail(EINVAL);
    return ::mkdir(path, 0777) == 0 ? Ok() : Fail(errno, path);
}

bool RemoveDirectory(const char* path) {
    if (path == nullptr)
        return Fail(EINVAL);
    return ::rmdir(path) == 0 ? Ok() : Fail(errno, path);
}

struct DirectoryList {
    DIR* dir;
    int fd;
};

DirectoryList* OpenDirectory(const char* path) {
    if (path == nullptr) {
        Fail(EINVAL);
        return nullptr;
    }
    DIR* dir = ::opendir(path);
    if (dir == nullptr) {
        Fail(errno, path);
        return nullptr;
    }
    Ok();
    return new DirectoryList{dir, ::dirfd(dir)};
}

bool ReadDirectory(DirectoryList* list, DirectoryEntry* entry) {
    if (list == nullptr || entry == nullptr)
        return Fail(EINVAL);
    errno = 0;
    dirent* found = ::readdir(list->dir);
    if (found == nullptr)
        return errno == 0 ? (Ok(), false) : Fail(errno);
    std::snprintf(entry->name, sizeof entry->name, "%s", found->d_name);
    bool isDirectory = found->d_type == DT_DIR;
    if (found->d_type == DT_UNKNOWN || found->d_type == DT_LNK) {
        struct stat st;
        isDirectory = ::fstatat(list->fd, found->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entry->isDirectory = isDirectory;
    return Ok();
}

void CloseDirectory(DirectoryList* list) {
    if (list == nullptr)
        return;
    ::closedir(list->dir);
    delete list;
}

} // namespace Platform
