// Helpers the benchmark programs share.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kzbench {

// Sends standard output to /dev/null for a scope, for the SDK's diagnostic
// lines (one per streamed frame or colour pass); the benchmark's report,
// written after the scope, keeps the original standard output.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

}  // namespace kzbench
