// The error box and the file dialog: hooks, the terminal fallback, and the
// desktop dialog program's arguments.
#include "kzplatform_ui.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pairs of label and pattern split by single bars, with a double bar at the end. The two pairs
// here become two filter arguments in the FakeDesktop save test.
const char kBmpFilter[] = "Bmp Files (*.bmp)|*.bmp|All files (*.*)|*.*||";

// Sets or clears an environment variable for one test and restores it.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied before the change because setenv
    // or unsetenv may invalidate the pointer getenv returned, and m_had tells a variable that was
    // unset from one that was set but empty.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Neither test hooks nor a display: the terminal fallbacks.
class NoDesktop : public testing::Test {
protected:
    // Both variables are cleared while the fixture is built, before the test body runs, and come
    // back when it is destroyed.
    ScopedEnv m_display{"DISPLAY", nullptr};
    ScopedEnv m_wayland{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(NoDesktop, ErrorBoxWritesCaptionAndTextToStandardError) {
    testing::internal::CaptureStderr();
    KZ_ShowErrorBox("File write error.", "Error");
    // A null text and a null caption both print as empty strings, which gives the bare ": " line
    // expected below.
    KZ_ShowErrorBox(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: File write error.\n: \n");
}

TEST_F(NoDesktop, FileDialogIsCancelled) {
    CFileDialog dialog(FALSE, "bmp", nullptr, OFN_OVERWRITEPROMPT, kBmpFilter);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
}

// What the two hooks saw, reached through their context pointer. The request is a shallow copy, so
// the filter text gets a string of its own that stays valid after the dialog call.
struct Captured {
    std::vector<std::string> boxes;
    KZFileDialogRequest request{};
    std::string filter;
    const char* answer = nullptr;  // null: cancel
};

void record_box(const char* text, const char* caption, void* context) {
    static_cast<Captured*>(context)->boxes.push_back(std::string(caption) + "|" + text);
}

// Leaves the path untouched on cancel. An empty answer still returns IDOK here, so turning it into
// a cancel is left to the dialog.
int answer_dialog(const KZFileDialogRequest* request, CString* path, void* context) {
    auto* c = static_cast<Captured*>(context);
    c->request = *request;
    c->filter = request->filter != nullptr ? request->filter : "";
    if (c->answer == nullptr) {
        return IDCANCEL;
    }
    *path = c->answer;
    return IDOK;
}

class Hooked : public testing::Test {
protected:
    Hooked() {
        KZ_SetErrorBoxHook(&record_box, &m_captured);
        KZ_SetFileDialogHook(&answer_dialog, &m_captured);
    }
    // The hooks hold the address of m_captured, so they are cleared in the destructor body, which
    // runs before the members are destroyed.
    ~Hooked() override {
        KZ_SetErrorBoxHook(nullptr, nullptr);
        KZ_SetFileDialogHook(nullptr, nullptr);
    }
    Captured m_captured;
};

TEST_F(Hooked, ErrorBoxGoesToTheHookOnly) {
    testing::internal::CaptureStderr();
    KZ_ShowErrorBox("Cannot load input file a.bin", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m_captured.boxes, std::vector<std::string>{"Error|Cannot load input file a.bin"});
}

TEST_F(Hooked, SaveDialogPassesItsRequestAndTakesTheAnswer) {
    struct Case {
        const char* answer;
        INT_PTR result;
        const char* path;
        const char* name;
        const char* ext;
    } const kCases[] = {
        {"/tmp/shot.bmp", IDOK, "/tmp/shot.bmp", "shot.bmp", "bmp"},
        {"/tmp/shot", IDOK, "/tmp/shot.bmp", "shot.bmp", "bmp"},  // default extension added
        {"/tmp/dir.d/shot", IDOK, "/tmp/dir.d/shot.bmp", "shot.bmp", "bmp"},
        {"shot.raw", IDOK, "shot.raw", "shot.raw", "raw"},
        {"", IDCANCEL, "", "", ""},  // an empty choice is no choice
        {nullptr, IDCANCEL, "", "", ""},
    };
    // The cases fix where an extension is looked for: the dot in "/tmp/dir.d/shot" belongs to the
    // directory, so ".bmp" is still added, while "shot.raw" keeps its own.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer ? c.answer : "(cancel)");
        m_captured.answer = c.answer;
        CFileDialog dialog(FALSE, "bmp", nullptr, OFN_OVERWRITEPROMPT, kBmpFilter);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetPathName(), c.path);
        EXPECT_EQ(dialog.GetFileName(), c.name);
        EXPECT_EQ(dialog.GetFileExt(), c.ext);
        EXPECT_FALSE(m_captured.request.bOpenFileDialog);
        EXPECT_STREQ(m_captured.request.defaultExt, "bmp");
        EXPECT_EQ(m_captured.request.fileName, nullptr);
        EXPECT_EQ(m_captured.request.flags, OFN_OVERWRITEPROMPT);
        EXPECT_EQ(m_captured.filter, kBmpFilter);
    }
}

// A stand-in for the desktop dialog program on PATH: records each argument on
// a line of its own and answers with a path.
class FakeDesktop : public testing::Test {
protected:
    FakeDesktop() {
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // string literal.
        char dir[] = "/tmp/kz_fake_zenityXXXXXX";
        m_dir = mkdtemp(dir);
        m_args = m_dir + "/args";
        std::ofstream script(m_dir + "/zenity");
        script << "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
               << m_args
               << "'\n"
                  "printf '%s\\n' '/tmp/chosen name'\n";
        // Closing flushes the script and releases the write handle; running a file that is still
        // open for writing can fail.
        script.close();
        chmod((m_dir + "/zenity").c_str(), 0755);
        // The new directory goes first, so its zenity is found before an installed one. The value
        // depends on m_dir, which is known only in the constructor body, hence the optional.
        m_path.emplace("PATH", (m_dir + ":" + std::getenv("PATH")).c_str());
    }
    // The files go first because rmdir removes only an empty directory. PATH is restored
    // afterwards, when m_path is destroyed.
    ~FakeDesktop() override {
        std::remove(m_args.c_str());
        std::remove((m_dir + "/zenity").c_str());
        rmdir(m_dir.c_str());
    }
    // Gives an empty list if the script never ran. An argument that held a newline would come back
    // as several lines.
    std::vector<std::string> args() const {
        std::ifstream in(m_args);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string m_dir;
    std::string m_args;
    ScopedEnv m_display{"DISPLAY", ":99"};
    std::optional<ScopedEnv> m_path;
};

TEST_F(FakeDesktop, ErrorBoxPassesTheTextAsOneArgumentWithoutAShell) {
    // A shell would expand or strip the quotes, the dollar form and the backticks, so finding the
    // text unchanged in the argument list shows that none parsed it.
    const char* text = "Can't load startup config file: $(touch /tmp/x) `id` \"q\"";
    testing::internal::CaptureStderr();
    KZ_ShowErrorBox(text, "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "shown on the desktop";
    EXPECT_EQ(args(),
              (std::vector<std::string>{"--error", "--no-markup", "--title=Error", std::string("--text=") + text}));
}

TEST_F(FakeDesktop, SaveDialogAsksForASaveWithTheFiltersAndTakesThePath) {
    CFileDialog dialog(FALSE, "bmp", nullptr, OFN_OVERWRITEPROMPT, kBmpFilter);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The script prints "/tmp/chosen name" and a newline. The newline is dropped, the space is
    // kept and the default extension is added.
    EXPECT_EQ(dialog.GetPathName(), "/tmp/chosen name.bmp");
    EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                "--file-filter=Bmp Files (*.bmp) | *.bmp",
                                                "--file-filter=All files (*.*) | *.*"}));
}

}  // namespace
