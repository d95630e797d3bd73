// The process-wide log stream of the configuration lines.
#include "kzlogstream.h"

#include <atomic>

namespace {

// The log file opened by KZU_OpenLogFile, or null for standard output. Kept
// null rather than holding stdout so that it is constant-initialised and
// valid before any load-time constructor runs; atomic because any thread may
// read it while it logs.
std::atomic<FILE*> g_logFile{nullptr};

void replace_log_file(FILE* file) {
    FILE* previous = g_logFile.exchange(file);
    if (previous != nullptr) {
        std::fclose(previous);
    }
}

}  // namespace

FILE* KZU_GetLogFileHandle() {
    FILE* file = g_logFile.load();
    return file != nullptr ? file : stdout;
}

KZResult KZU_OpenLogFile(const char* path) {
    if (path == nullptr) {
        replace_log_file(nullptr);
        return KZ_FAILURE;
    }
    FILE* file = std::fopen(path, "w");
    replace_log_file(file);
    return file != nullptr ? KZ_SUCCESS : KZ_FAILURE;
}

void KZU_CloseLogFile() { replace_log_file(nullptr); }
