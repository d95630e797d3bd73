// Files and file mappings of the host system, and the pointer-validity check.
#pragma once

#include "kzexport.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kz::platform {

enum class FileAccess { Read, Write, ReadWrite };

enum class FileCreation {
    OpenExisting,  // fail when the file does not exist
    CreateAlways,  // create it, or empty an existing one
};

// What an opener lets other openers do while it holds the file.
//
// None takes an exclusive advisory lock (flock) without waiting: the open
// fails when someone else holds the file with None, and while the lock is held
// (by the file and by any mapping made from it) every other open with None
// fails. CreateAlways empties an existing file only after the lock is taken, so
// a file that is being written is never cut short by a refused open. Read takes
// no lock at all.
enum class FileShare { None, Read };

// An open file. Move-only; the destructor closes it.
//
// Threading: one object belongs to one thread at a time; distinct objects may
// be used concurrently.
class KZ_PLATFORM_API File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens path; is_open() tells whether it worked. Null or empty paths fail.
    static File open(const char* path, FileAccess access, FileCreation creation, FileShare share);

    bool is_open() const { return m_fd >= 0; }

    // Size in bytes as the file system reports it (0 for devices and pipes).
    bool size(std::uint64_t* bytes) const;

    // Reads exactly `bytes` bytes from the current position; false on an error
    // or when the file ends first (the buffer then holds what was read).
    bool read(void* buffer, std::size_t bytes);

    // Writes all `bytes` bytes; false when any part cannot be written (a full
    // disk, a file-size limit, an I/O error).
    bool write(const void* data, std::size_t bytes);

    // Closes the file. False when the close reports an error, which on some
    // file systems is the first news of a failed write. Closing a file that
    // is not open gives true.
    bool close();

    int descriptor() const { return m_fd; }

private:
    explicit File(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

// A write hook stands in for the system's write(2) under File::write, the way
// the dialog hooks (kzplatform_ui.h) answer in place of the user: it gets the
// descriptor and one piece of what File::write is writing, and returns what
// write(2) would (the bytes written, or -1 with errno set). File::write keeps
// its own loop around it, so a hook can fail a write, cut it short or
// interrupt it. Tests install one to reproduce a disk that is full for a
// moment; context is the pointer given with the hook.
using FileWriteHook = ssize_t (*)(int fd, const void* data, std::size_t bytes, void* context);

// Installs (or, with null, removes) the process-wide write hook. Any thread
// may install; a File::write already running keeps the hook it took.
KZ_PLATFORM_API void set_file_write_hook(FileWriteHook hook, void* context);

// A shared read-write mapping of the first `size()` bytes of a file. The file
// grows to that size when it is shorter: its blocks are reserved first
// (posix_fallocate), so a full disk fails here instead of killing the process
// with SIGBUS when the mapped pages are written later. The mapping keeps its
// own handle on the file, so the file object may be closed after creating it
// and an exclusive lock taken at open stays held until the mapping is
// released. Move-only; the destructor unmaps.
//
// Threading: as File.
class KZ_PLATFORM_API FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps `bytes` bytes of a file opened with FileAccess::ReadWrite. A size
    // of 0 fails, as a mapping of nothing is not a mapping.
    static FileMapping create(const File& file, std::size_t bytes);

    bool is_valid() const { return m_view != nullptr; }
    unsigned char* data() const { return m_view; }
    std::size_t size() const { return m_size; }

    // Unmaps the view and drops the mapping's handle on the file.
    void release();

private:
    unsigned char* m_view = nullptr;
    std::size_t m_size = 0;
    int m_fd = -1;
};

// Pointer-validity checks. Each tells whether every byte of [p, p + bytes)
// lies in memory whose protection allows reading (or writing) at the moment
// of the call, without touching the range: the mappings are looked up in
// /proc/self/maps, so an unmapped or PROT_NONE page gives false instead of a
// fault. A null pointer gives false unless `bytes` is 0; a range of 0 bytes is
// always valid. A shared file mapping that reaches past the end of its file is
// reported by its protection although reading there would fault. Safe to call
// from any thread; another thread that unmaps the range afterwards can of
// course still invalidate the answer.
KZ_PLATFORM_API bool is_readable_memory(const void* p, std::size_t bytes);
KZ_PLATFORM_API bool is_writable_memory(const void* p, std::size_t bytes);

}  // namespace kz::platform
