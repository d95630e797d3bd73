// Runs the current test again in a child process that starts in a chosen
// folder, for the camera manager's state that is fixed when its library loads.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kztest {

// The configuration-file table of the camera manager is built from the
// current directory when the library loads, before any test runs. A test
// that needs it built from a folder of its own runs in two halves:
//
//     TEST(Suite, Name) {
//         if (!in_manager_child()) {
//             ScratchDir dir;               // prepare the folder
//             EXPECT_TRUE(run_current_test_in(folder));
//             return;
//         }
//         ...                               // the checks, in the child
//     }
//
// The child is this program again, started in the folder with a filter that
// selects just this test; its failures show in its own output.

constexpr const char* kChildVariable = "KZ_MANAGER_TEST_CHILD";
constexpr const char* kFolderVariable = "KZ_MANAGER_TEST_FOLDER";
constexpr const char* kReportVariable = "KZ_MANAGER_TEST_REPORT_FD";
constexpr const char* kReturnVariable = "KZ_MANAGER_TEST_RETURN_TO";

// A child that hangs is killed after this long, so a broken test fails
// instead of blocking the run; a working one never comes close.
constexpr std::chrono::seconds kChildDeadline{120};

// A child started in a removed folder goes back to a folder that exists
// before main runs: the SDK's libraries have read their current directory
// by then (their load-time code runs before the program's), and the test
// framework needs one of its own.
inline const bool g_returnedToFolder = [] {
    const char* folder = std::getenv(kReturnVariable);
    return folder != nullptr && ::chdir(folder) == 0;
}();

// True in the child. The first call tells the parent that the test really
// ran (a filter that matched nothing would pass without running it).
inline bool in_manager_child() {
    static const bool child = [] {
        const char* fd = std::getenv(kReportVariable);
        if (std::getenv(kChildVariable) == nullptr || fd == nullptr) {
            return false;
        }
        // The descriptor stays open until the child ends: its end-of-file is
        // how the parent learns that the child is gone.
        const char ran = '1';
        return ::write(std::atoi(fd), &ran, 1) == 1;
    }();
    return child;
}

// The folder the parent chose, as it gave it.
inline std::string manager_child_folder() {
    const char* folder = std::getenv(kFolderVariable);
    return folder != nullptr ? folder : "";
}

enum class ChildFolder {
    Keep,
    // The child removes the (empty) folder after entering it, so that its
    // current directory cannot be read.
    RemoveAfterEntering,
};

// Runs the current test in a child started in `folder`; success when the
// child ran the test and exited with status 0.
inline testing::AssertionResult run_current_test_in(const std::string& folder, ChildFolder mode = ChildFolder::Keep) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return testing::AssertionFailure() << "pipe: " << std::strerror(errno);
    }

    // Everything the child needs is built before the fork: between fork and
    // exec it only calls functions that are safe there.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "GTEST_SHARD", 11) != 0 && std::strncmp(*e, "KZ_MANAGER_TEST_", 16) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back(std::string(kChildVariable) + "=1");
    env.push_back(std::string(kFolderVariable) + "=" + folder);
    env.push_back(std::string(kReportVariable) + "=" + std::to_string(report[1]));
    const bool removeFolder = mode == ChildFolder::RemoveAfterEntering;
    if (removeFolder) {
        env.push_back(std::string(kReturnVariable) + "=/");
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const char* self = "/proc/self/exe";
    std::string filterArg = filter;
    char* argv[] = {const_cast<char*>(self), filterArg.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return testing::AssertionFailure() << "fork: " << std::strerror(errno);
    }
    if (pid == 0) {
        ::fcntl(report[1], F_SETFD, 0);
        if (::chdir(folder.c_str()) != 0 || (removeFolder && ::rmdir(folder.c_str()) != 0)) {
            ::_exit(126);
        }
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    ::close(report[1]);

    // Read until the child's end of the pipe closes, within the deadline.
    bool ran = false;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{report[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        char byte;
        const ssize_t got = ::read(report[0], &byte, 1);
        if (got == 1) {
            ran = true;
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(report[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (timedOut) {
        return testing::AssertionFailure() << "the child running " << filter << " did not end in time";
    }
    if (!ran) {
        return testing::AssertionFailure() << "the child did not run " << filter << " (status " << status << ")";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return testing::AssertionFailure()
               << "the child running " << filter << " failed (status " << status << "); its output is above";
    }
    return testing::AssertionSuccess();
}

}  // namespace kztest
