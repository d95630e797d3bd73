// One formatted line on the log stream, as every writer of that stream writes it.
#pragma once

#include "kzlogstream.h"

#include <cstdarg>
#include <cstdio>

namespace kz {

inline void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One write per line, flushed, so that lines of several threads never mix
// and a crash loses none.
inline void log_line(const char* format, ...) {
    FILE* log = KZU_GetLogFileHandle();
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fflush(log);
}

}  // namespace kz
