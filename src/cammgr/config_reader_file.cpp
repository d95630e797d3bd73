// The split of a configuration file into sections of keys and values.
#include "config_reader_internal.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/stat.h>

using kz::cammgr::ConfigSection;

namespace {

// Builds the list of sections from the lines of one file.
class ConfigSplitter {
public:
    void add_line(std::string_view line);
    // The sections in file order, the one still open included.
    std::vector<ConfigSection> finish();
    // Only the sections closed by a later header; allocates nothing.
    std::vector<ConfigSection> take_closed() { return std::move(sections_); }

private:
    void start_section(std::string_view name);

    std::vector<ConfigSection> sections_;
    ConfigSection current_;
    bool seenHeader_ = false;
};

void ConfigSplitter::start_section(std::string_view name) {
    // Until the first header, current_ collects the keys of a file without
    // any header; once a header comes they belong to no section.
    if (seenHeader_) {
        sections_.push_back(std::move(current_));
    }
    seenHeader_ = true;
    current_ = ConfigSection{std::string(name), {}};
}

void ConfigSplitter::add_line(std::string_view line) {
    // A bracket pair anywhere makes a header, even in a comment or a key
    // line. The name is as long as the position of the first "]" less one,
    // counted from just after the first "[": exactly the bracketed text when
    // the "[" opens the line, and a name that matches nothing otherwise.
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos) {
        start_section(line.substr(open + 1, close == 0 ? std::string_view::npos : close - 1));
        return;
    }
    // Only the space character is skipped in front of a key or a comment.
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || line[start] == '#') {
        return;
    }
    const size_t equals = line.find('=');
    std::string_view key;
    std::string_view value;
    if (equals == std::string_view::npos) {
        key = line.substr(start);
        value = line;
    } else {
        key = line.substr(start, equals - start);
        value = line.substr(equals + 1);
    }
    const size_t keyEnd = key.find_last_not_of(" \t");
    key = key.substr(0, keyEnd == std::string_view::npos ? 0 : keyEnd + 1);
    current_.keys.insert_or_assign(std::string(key), std::string(value));
}

std::vector<ConfigSection> ConfigSplitter::finish() {
    sections_.push_back(std::move(current_));
    return std::move(sections_);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The buffer that getline allocates and grows.
struct LineBuffer {
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { std::free(data); }

    char* data = nullptr;
    size_t capacity = 0;
};

}  // namespace

KZResult ReadConfigFile(const char* path, std::vector<ConfigSection>& sections) {
    sections.clear();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        return KZ_ERR_FILE;
    }
    ConfigSplitter splitter;
    try {
        LineBuffer buffer;
        ssize_t length;
        // getline stops at the end of the file, at a read error and at a
        // line it has no memory for alike; each ends the split.
        while ((length = ::getline(&buffer.data, &buffer.capacity, file.get())) >= 0) {
            std::string_view line(buffer.data, static_cast<size_t>(length));
            if (!line.empty() && line.back() == '\n') {
                line.remove_suffix(1);
                // Only a carriage return in front of a line feed is part of
                // the line end.
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
            }
            splitter.add_line(line);
        }
        sections = splitter.finish();
    } catch (const std::bad_alloc&) {
        // Running out of memory ends the split like a read error.
        sections = splitter.take_closed();
    }
    return KZ_SUCCESS;
}
