// Helpers the benchmark programs share.
#pragma once

#include "kzlivetask.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace kzbench {

// User and system time the whole process has used, in seconds.
inline double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// A sink that counts frame-ready notifications, from any number of display
// threads; the benchmark thread waits for a count.
class FrameCounter final : public CKZEvent {
public:
    void OnNotify(int code, int, void*) override {
        if (code != KZ_NOTIFY_FRAME_READY) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_shown;
        m_changed.notify_all();
    }
    void OnMessage(CString, int) override {}
    void OnCameraMessage(int, CString, int) override {}

    void reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown = 0;
    }
    int shown() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }
    // Waits until at least n frames have been counted; returns the count.
    int wait_for(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_shown >= n; });
        return m_shown;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shown = 0;
};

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
