#include "platform/aio/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Platform::Aio {

namespace {

NativeError FromErrno(int error) {
    switch (error) {
    case ENOENT: return NativeError::FileNotFound;
    case ENOTDIR: return NativeError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return NativeError::AccessDenied;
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
    case EINVAL: return NativeError::InvalidArgument;
    case ETXTBSY:
    case EBUSY: return NativeError::SharingViolation;
    default: return NativeError::Other;
    }
}

struct File {
    int direct;   // -1 when the file system refused direct I/O
    int buffered; // opened on the first refused direct read, or from the start
    char path[4096];
};

class SystemReader final : public Reader {
public:
    SystemReader() : m_thread([this] { Loop(); }) {}
    ~SystemReader() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wakeThread.notify_all();
        m_thread.join();
    }

    bool Open(const char* path, OpenedFile* opened, NativeError* error) override {
        if (path == nullptr || std::strlen(path) >= sizeof(File::path)) {
            *error = NativeError::Overflow;
            return false;
        }
        int direct = ::open(path, O_RDONLY | O_CLOEXEC | O_DIRECT);
        int buffered = -1;
        if (direct < 0) {
            if (errno != EINVAL) {
                *error = FromErrno(errno);
                return false;
            }
            buffered = ::open(path, O_RDONLY | O_CLOEXEC);
            if (buffered < 0) {
                *error = FromErrno(errno);
                return false;
            }
        }
        struct stat st;
        if (::fstat(direct >= 0 ? direct : buffered, &st) != 0 || S_ISDIR(st.st_mode)) {
            *error = S_ISDIR(st.st_mode) ? NativeError::AccessDenied : FromErrno(errno);
            ::close(direct >= 0 ? direct : buffered);
            return false;
        }
        File* file = new File{direct, buffered, {}};
        std::memcpy(file->path, path, std::strlen(path) + 1);
        opened->handle = reinterpret_cast<intptr_t>(file);
        opened->size = static_cast<uint64_t>(st.st_size);
        *error = NativeError::None;
        return true;
    }

    void Close(intptr_t handle) override {
        File* file = reinterpret_cast<File*>(handle);
        if (file == nullptr)
            return;
        if (file->direct >= 0)
            ::close(file->direct);
        if (file->buffered >= 0)
            ::close(file->buffered);
        delete file;
    }

    bool StartRead(intptr_t handle, void* buffer, size_t size, uint64_t position, NativeError* error) override {
        File* file = reinterpret_cast<File*>(handle);
        if (file == nullptr || buffer == nullptr) {
            *error = NativeError::InvalidArgument;
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_busy) {
                *error = NativeError::SharingViolation;
                return false;
            }
            m_file = file;
            m_buffer = static_cast<char*>(buffer);
            m_size = size;
            m_position = position;
            m_busy = true;
            m_done = false;
            m_cancel = false;
        }
        m_wakeThread.notify_one();
        *error = NativeError::None;
        return true;
    }

    bool IsDone() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_busy || m_done;
    }

    int64_t Result(NativeError* error) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        *error = m_error;
        const int64_t result = m_error == NativeError::None ? m_result : -1;
        if (m_done)
            m_busy = false;
        return result;
    }

    void Cancel() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }

private:
    // Reads on until the size is met, the end is reached or the read fails. A direct
    // read that the file system refuses goes through a buffered descriptor instead.
    int64_t Transfer(File* file, char* buffer, size_t size, uint64_t position, int* failure) {
        size_t done = 0;
        while (done < size) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_cancel)
                    break;
            }
            const bool direct = file->direct >= 0;
            const int fd = direct ? file->direct : file->buffered;
            const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(position + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EINVAL && direct) {
                    if (file->buffered < 0)
                        file->buffered = ::open(file->path, O_RDONLY | O_CLOEXEC);
                    if (file->buffered >= 0) {
                        ::close(file->direct);
                        file->direct = -1;
                        continue;
                    }
                }
                *failure = errno;
                return -1;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
            // A direct read that ends short of a block boundary has reached the end.
            if (direct && (static_cast<size_t>(n) & 511) != 0)
                break;
        }
        return static_cast<int64_t>(done);
    }

    void Loop() {
        for (;;) {
            File* file;
            char* buffer;
            size_t size;
            uint64_t position;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wakeThread.wait(lock, [this] { return m_stop || (m_busy && !m_done && !m_running); });
                if (m_stop)
                    return;
                m_running = true;
                file = m_file;
                buffer = m_buffer;
                size = m_size;
                position = m_position;
            }
            int failure = 0;
            const int64_t result = Transfer(file, buffer, size, position, &failure);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_result = result;
                m_error = result < 0 ? FromErrno(failure) : NativeError::None;
                if (result < 0 && m_error == NativeError::None)
                    m_error = NativeError::Other;
                m_done = true;
                m_running = false;
            }
            Wake();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wakeThread;
    File* m_file = nullptr;
    char* m_buffer = nullptr;
    size_t m_size = 0;
    uint64_t m_position = 0;
    int64_t m_result = 0;
    NativeError m_error = NativeError::None;
    bool m_busy = false;
    bool m_done = false;
    bool m_running = false;
    bool m_cancel = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

Reader* CreateSystemReader() { return new SystemReader; }
void DestroySystemReader(Reader* reader) { delete reader; }

} // namespace Platform::Aio
