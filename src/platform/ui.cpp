// The error box and the file dialog: a test hook, a desktop dialog, or the
// terminal.
#include "kzplatform_ui.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// Shows an error message or asks the user for a file path, trying an installed hook first and then
// zenity when a display is set. If neither serves, the message goes to stderr and the file dialog
// counts as cancelled. Both entry points copy the hook and its context under one mutex and call
// the hook after releasing it. The dialog keeps its result in the path member, from which the file
// name and extension are worked out on request.
extern char** environ;

namespace {

// Guards both hooks and their contexts.
std::mutex g_hookMutex;
KZErrorBoxHook g_errorBoxHook = nullptr;
void* g_errorBoxContext = nullptr;
KZFileDialogHook g_fileDialogHook = nullptr;
void* g_fileDialogContext = nullptr;

// A variable that is set but empty counts as no display.
bool have_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Runs zenity with the given arguments, no shell involved, so texts and paths
// reach it as they are. Collects its standard output into *out when out is
// given. Returns its exit status, or -1 when it could not be run.
int run_zenity(const std::vector<std::string>& args, std::string* out) {
    // The pointers borrow from args, so args must stay alive and unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("zenity"));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    // Searches PATH for the program. The result is an error number, not -1 with errno, and when it
    // is nonzero there is no child to wait for.
    int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out != nullptr) {
        // The parent must drop its own write end before reading. While it stayed open, read would
        // never report end of file and the loop below would hang.
        close(pipeFds[1]);
        if (rc == 0) {
            char chunk[512];
            ssize_t n;
            // Drains the pipe before waitpid, since a child blocked on a full pipe would never
            // exit. An interrupted read enters the body with n below 0, hence the check before the
            // append.
            while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
                if (n > 0) {
                    out->append(chunk, static_cast<std::size_t>(n));
                }
            }
        }
        close(pipeFds[0]);
    }
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit status and is reported as not run.
    if (!WIFEXITED(status)) {
        return -1;
    }
    // The shell convention for "command not found" after the exec.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// zenity's "--file-filter=Label | *.a *.b" arguments from an MFC filter
// "Label|*.a;*.b|...||".
std::vector<std::string> zenity_filters(const CString& filter) {
    std::vector<std::string> parts;
    std::string current;
    // Only text closed by a bar becomes a part, so the filter needs its trailing bars.
    // "Images|*.bmp;*.png||" gives "Images", "*.bmp;*.png" and an empty part, and so the single
    // argument "--file-filter=Images | *.bmp *.png".
    for (const char* p = filter; *p != '\0'; ++p) {
        if (*p == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    std::vector<std::string> args;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty label ends the list, even if more pairs follow.
        if (parts[i].empty()) {
            break;
        }
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') {
                c = ' ';
            }
        }
        args.push_back("--file-filter=" + parts[i] + " | " + patterns);
    }
    return args;
}

}  // namespace

extern "C" {

// Hook and context change under one lock, so a reader never pairs a new hook with an old context.
// A null hook brings back the zenity or stderr path.
void KZ_SetErrorBoxHook(KZErrorBoxHook hook, void* context) {
    std::lock_guard lock(g_hookMutex);
    g_errorBoxHook = hook;
    g_errorBoxContext = context;
}

void KZ_SetFileDialogHook(KZFileDialogHook hook, void* context) {
    std::lock_guard lock(g_hookMutex);
    g_fileDialogHook = hook;
    g_fileDialogContext = context;
}

void KZ_ShowErrorBox(const char* text, const char* caption) {
    if (text == nullptr) {
        text = "";
    }
    if (caption == nullptr) {
        caption = "";
    }
    // Copied so that the hook runs unlocked and may itself install another hook; the mutex is not
    // recursive. A call already under way can still use the old context after a replacement, so
    // the context must outlive it.
    KZErrorBoxHook hook;
    void* context;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_errorBoxHook;
        context = g_errorBoxContext;
    }
    if (hook != nullptr) {
        hook(text, caption, context);
        return;
    }
    // Any exit status counts as shown, whichever way the user closed the box; only -1 falls
    // through to stderr. --no-markup keeps characters such as < and & in the text literal.
    if (have_display() &&
        run_zenity({"--error", "--no-markup", std::string("--title=") + caption, std::string("--text=") + text},
                   nullptr) >= 0) {
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

}  // extern "C"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, void* /*pParentWnd*/)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt),
      m_strFileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_strFilter(lpszFilter) {}

INT_PTR CFileDialog::DoModal() {
    // Cleared first, so a cancelled run does not leave the path of an earlier one.
    m_strPathName.Empty();
    KZFileDialogHook hook;
    void* context;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_fileDialogHook;
        context = g_fileDialogContext;
    }
    CString chosen;
    int answer = IDCANCEL;
    if (hook != nullptr) {
        // Empty strings reach the hook as null. The others point into this object's members, so
        // the request is good only during the call.
        KZFileDialogRequest request{m_bOpenFileDialog, m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString(),
                                    m_strFileName.IsEmpty() ? nullptr : m_strFileName.GetString(), m_dwFlags,
                                    m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString()};
        // Any answer other than IDOK is treated as a cancel.
        answer = hook(&request, &chosen, context) == IDOK ? IDOK : IDCANCEL;
    } else if (have_display()) {
        std::vector<std::string> args{"--file-selection"};
        if (!m_bOpenFileDialog) {
            args.emplace_back("--save");
            if (m_dwFlags & OFN_OVERWRITEPROMPT) {
                args.emplace_back("--confirm-overwrite");
            }
        }
        if (!m_strFileName.IsEmpty()) {
            args.push_back(std::string("--filename=") + m_strFileName.GetString());
        }
        for (std::string& f : zenity_filters(m_strFilter)) {
            args.push_back(std::move(f));
        }
        std::string out;
        // A cancel and a failure to start zenity both leave answer at IDCANCEL.
        if (run_zenity(args, &out) == 0) {
            // zenity ends the path it prints with a newline, which is not part of the name.
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
                out.pop_back();
            }
            chosen = out.c_str();
            answer = IDOK;
        }
    }
    // An OK without a path is also a cancel, so IDOK guarantees a non-empty path.
    if (answer != IDOK || chosen.IsEmpty()) {
        return IDCANCEL;
    }
    // Must be set before the extension test, which reads this member. With default "bmp",
    // "/tmp/scan" becomes "/tmp/scan.bmp", while "/tmp/scan.txt" stays as it is.
    m_strPathName = chosen;
    if (!m_strDefExt.IsEmpty() && GetFileExt().IsEmpty()) {
        m_strPathName += '.';
        m_strPathName += m_strDefExt;
    }
    return IDOK;
}

CString CFileDialog::GetPathName() const { return m_strPathName; }

// Without a slash ReverseFind gives -1, so Mid starts at 0 and returns the whole string.
CString CFileDialog::GetFileName() const { return m_strPathName.Mid(m_strPathName.ReverseFind('/') + 1); }

CString CFileDialog::GetFileExt() const {
    // Searching the name alone keeps a dot in a directory from counting: "/a.b/c" has no
    // extension, and "/a/x.tar.gz" gives "gz", without the dot.
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
