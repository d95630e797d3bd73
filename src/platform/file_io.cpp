// Files and shared file mappings on POSIX descriptors, with the host system's sharing rules.
#include "kzplatform_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <mutex>
#include <utility>

namespace kz::platform {

namespace {

// Largest single read or write the kernel performs; larger requests come back short anyway.
constexpr std::size_t kMaxTransfer = 0x7ffff000;

void close_quietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// Guards the write hook and its context.
std::mutex g_writeHookMutex;
FileWriteHook g_writeHook = nullptr;
void* g_writeHookContext = nullptr;

ssize_t system_write(int fd, const void* data, std::size_t bytes, void* /*context*/) {
    return ::write(fd, data, bytes);
}

}  // namespace

void set_file_write_hook(FileWriteHook hook, void* context) {
    std::lock_guard lock(g_writeHookMutex);
    g_writeHook = hook;
    g_writeHookContext = context;
}

File::~File() { close_quietly(m_fd); }

File::File(File&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close_quietly(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

File File::open(const char* path, FileAccess access, FileCreation creation, FileShare share) {
    if (path == nullptr || path[0] == '\0') return File();

    int flags = O_CLOEXEC;
    switch (access) {
    case FileAccess::Read:
        flags |= O_RDONLY;
        break;
    case FileAccess::Write:
        flags |= O_WRONLY;
        break;
    case FileAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    // No O_TRUNC: an existing file may be emptied only once the lock below
    // says nobody else is writing it.
    if (creation == FileCreation::CreateAlways) flags |= O_CREAT;

    File file(::open(path, flags, 0666));
    if (!file.is_open()) return file;

    if (share == FileShare::None) {
        int rc;
        do {
            rc = ::flock(file.m_fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) return File();
    }

    // A folder opens for reading here but is not a file to read or write.
    struct stat st;
    if (::fstat(file.m_fd, &st) != 0 || S_ISDIR(st.st_mode)) return File();
    // Devices such as /dev/full cannot be truncated and need not be.
    if (creation == FileCreation::CreateAlways && S_ISREG(st.st_mode) && st.st_size != 0 &&
        ::ftruncate(file.m_fd, 0) != 0)
        return File();
    return file;
}

bool File::size(std::uint64_t* bytes) const {
    struct stat st;
    if (m_fd < 0 || bytes == nullptr || ::fstat(m_fd, &st) != 0) return false;
    *bytes = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool File::read(void* buffer, std::size_t bytes) {
    if (m_fd < 0) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::read(m_fd, out, std::min(bytes, kMaxTransfer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

bool File::write(const void* data, std::size_t bytes) {
    if (m_fd < 0) return false;
    FileWriteHook writePiece = system_write;
    void* context = nullptr;
    {
        std::lock_guard lock(g_writeHookMutex);
        if (g_writeHook != nullptr) {
            writePiece = g_writeHook;
            context = g_writeHookContext;
        }
    }
    const auto* in = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t put = writePiece(m_fd, in, std::min(bytes, kMaxTransfer), context);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        in += put;
        bytes -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::close() {
    if (m_fd < 0) return true;
    // The descriptor is gone after close() even when it reports EINTR, so
    // it is never retried.
    const int rc = ::close(std::exchange(m_fd, -1));
    return rc == 0 || errno == EINTR;
}

FileMapping::~FileMapping() { release(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : m_view(std::exchange(other.m_view, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_fd(std::exchange(other.m_fd, -1)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        release();
        m_view = std::exchange(other.m_view, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileMapping FileMapping::create(const File& file, std::size_t bytes) {
    FileMapping mapping;
    if (!file.is_open() || bytes == 0 || bytes > static_cast<std::size_t>(INT64_MAX)) return mapping;

    struct stat st;
    if (::fstat(file.descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return mapping;
    if (static_cast<std::uint64_t>(st.st_size) < bytes) {
        // posix_fallocate returns its error instead of setting errno.
        int rc;
        do {
            rc = ::posix_fallocate(file.descriptor(), 0, static_cast<off_t>(bytes));
        } while (rc == EINTR);
        if (rc != 0) return mapping;
    }

    // A duplicate shares the open file description and with it the flock
    // lock, which thus lives as long as the mapping.
    mapping.m_fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (mapping.m_fd < 0) return mapping;
    void* view = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, mapping.m_fd, 0);
    if (view == MAP_FAILED) {
        mapping.release();
        return mapping;
    }
    mapping.m_view = static_cast<unsigned char*>(view);
    mapping.m_size = bytes;
    return mapping;
}

void FileMapping::release() {
    if (m_view != nullptr) ::munmap(m_view, m_size);
    close_quietly(m_fd);
    m_view = nullptr;
    m_size = 0;
    m_fd = -1;
}

}  // namespace kz::platform
