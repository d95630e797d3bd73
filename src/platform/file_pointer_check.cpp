// Pointer-validity checks from the process's own list of memory mappings.
#include "kzplatform_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <cstdint>

namespace kz::platform {

namespace {

enum class Verdict { Undecided, Valid, Invalid };

// Walks /proc/self/maps while it comes in, without a line buffer: a line is
// "start-end perms offset device inode path" and only the first three fields
// matter. The kernel lists the mappings in ascending address order, so the
// range is valid exactly when the entries from the one holding `cursor` on
// join up without a gap, each allowing the access, until `end` is covered.
class MapsScanner {
public:
    MapsScanner(std::uintptr_t begin, std::uintptr_t end, int permIndex, char permChar)
        : m_cursor(begin), m_end(end), m_permIndex(permIndex), m_permChar(permChar) {}

    Verdict feed(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            const Verdict verdict = step(text[i]);
            if (verdict != Verdict::Undecided) return verdict;
        }
        return Verdict::Undecided;
    }

private:
    enum class Field { Start, End, Perms, Rest };

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    Verdict step(char c) {
        switch (m_field) {
        case Field::Start:
            if (c == '-') {
                m_field = Field::End;
                return Verdict::Undecided;
            }
            return accumulate(&m_start, c);
        case Field::End:
            if (c == ' ') {
                m_field = Field::Perms;
                m_permsSeen = 0;
                return Verdict::Undecided;
            }
            return accumulate(&m_stop, c);
        case Field::Perms:
            if (m_permsSeen == m_permIndex) m_allowed = (c == m_permChar);
            if (++m_permsSeen == 4) {
                m_field = Field::Rest;
                return judge();
            }
            return Verdict::Undecided;
        case Field::Rest:
            if (c == '\n') {
                m_field = Field::Start;
                m_start = 0;
                m_stop = 0;
            }
            return Verdict::Undecided;
        }
        return Verdict::Invalid;
    }

    // A text the scanner cannot read proves nothing, so it counts as invalid.
    static Verdict accumulate(std::uintptr_t* value, char c) {
        const int digit = hex_value(c);
        if (digit < 0) return Verdict::Invalid;
        *value = (*value << 4) | static_cast<std::uintptr_t>(digit);
        return Verdict::Undecided;
    }

    Verdict judge() {
        if (m_stop <= m_cursor) return Verdict::Undecided;
        if (m_start > m_cursor || !m_allowed) return Verdict::Invalid;
        m_cursor = m_stop;
        return m_cursor >= m_end ? Verdict::Valid : Verdict::Undecided;
    }

    std::uintptr_t m_cursor;
    const std::uintptr_t m_end;
    const int m_permIndex;
    const char m_permChar;
    Field m_field = Field::Start;
    std::uintptr_t m_start = 0;
    std::uintptr_t m_stop = 0;
    int m_permsSeen = 0;
    bool m_allowed = false;
};

// permIndex and permChar name the column of the permission field and its
// letter: 0 and 'r' for reading, 1 and 'w' for writing.
bool is_accessible(const void* p, std::size_t bytes, int permIndex, char permChar) {
    if (bytes == 0) return true;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    if (p == nullptr || bytes > UINTPTR_MAX - begin) return false;

    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    MapsScanner scanner(begin, begin + bytes, permIndex, permChar);
    Verdict verdict = Verdict::Undecided;
    char chunk[4096];
    while (verdict == Verdict::Undecided) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        verdict = scanner.feed(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return verdict == Verdict::Valid;
}

}  // namespace

bool is_readable_memory(const void* p, std::size_t bytes) { return is_accessible(p, bytes, 0, 'r'); }

bool is_writable_memory(const void* p, std::size_t bytes) { return is_accessible(p, bytes, 1, 'w'); }

}  // namespace kz::platform
