// Test helpers for the managers: answers for the error box and the save
// dialog, a folder with a "Settings" folder for the child process, raw frames.
#pragma once

#include "kzplatform_ui.h"

#include "image_test_files.h"
#include "manager_child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace kztest {

// Answers every error box and save dialog in place of the user while it
// exists, and records what was asked. One at a time: the hooks are the
// process's.
class ManagerUiAnswers {
public:
    struct ErrorBox {
        std::string text;
        std::string caption;
    };
    struct Dialog {
        bool open;
        bool hasDefaultExt;
        std::string defaultExt;
        bool hasFileName;
        DWORD flags;
        std::string filter;
    };

    ManagerUiAnswers() {
        KZ_SetErrorBoxHook(&on_error_box, this);
        KZ_SetFileDialogHook(&on_dialog, this);
    }
    ~ManagerUiAnswers() {
        KZ_SetErrorBoxHook(nullptr, nullptr);
        KZ_SetFileDialogHook(nullptr, nullptr);
    }
    ManagerUiAnswers(const ManagerUiAnswers&) = delete;
    ManagerUiAnswers& operator=(const ManagerUiAnswers&) = delete;

    // The next dialogs choose this path; until then they are cancelled.
    void choose_in_dialog(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_choice = path;
        m_confirm = true;
    }
    void cancel_dialog() {
        std::lock_guard lock(m_mutex);
        m_confirm = false;
    }

    std::vector<ErrorBox> error_boxes() const {
        std::lock_guard lock(m_mutex);
        return m_errorBoxes;
    }
    std::vector<Dialog> dialogs() const {
        std::lock_guard lock(m_mutex);
        return m_dialogs;
    }

private:
    static void on_error_box(const char* text, const char* caption, void* context) {
        auto* self = static_cast<ManagerUiAnswers*>(context);
        std::lock_guard lock(self->m_mutex);
        self->m_errorBoxes.push_back({text, caption});
    }
    static int on_dialog(const KZFileDialogRequest* request, CString* path, void* context) {
        auto* self = static_cast<ManagerUiAnswers*>(context);
        std::lock_guard lock(self->m_mutex);
        self->m_dialogs.push_back({request->bOpenFileDialog != FALSE, request->defaultExt != nullptr,
                                   request->defaultExt != nullptr ? request->defaultExt : "",
                                   request->fileName != nullptr, request->flags,
                                   request->filter != nullptr ? request->filter : ""});
        if (!self->m_confirm) {
            return IDCANCEL;
        }
        *path = self->m_choice.c_str();
        return IDOK;
    }

    mutable std::mutex m_mutex;  // guards everything below
    std::string m_choice;
    bool m_confirm = false;
    std::vector<ErrorBox> m_errorBoxes;
    std::vector<Dialog> m_dialogs;
};

// In the parent: makes a folder whose "Settings" folder holds `startup` as
// "startup.cfg" (no file when startup is null), runs the current test in a
// child started there and returns true; the test then ends. In the child:
// false, and the test's checks run with the folder as manager_child_folder().
inline bool ran_in_child_with_startup(const char* startup) {
    if (in_manager_child()) {
        return false;
    }
    ScratchDir dir;
    const std::filesystem::path folder = std::filesystem::canonical(dir.file("."));
    std::filesystem::create_directory(folder / "Settings");
    if (startup != nullptr) {
        std::ofstream(folder / "Settings" / "startup.cfg") << startup;
    }
    EXPECT_TRUE(run_current_test_in(folder.string()));
    return true;
}

// A path in the child's folder.
inline std::string child_file(const char* name) {
    return (std::filesystem::path(manager_child_folder()) / name).string();
}

// A raw frame file of 8-bit samples, rows top first.
inline void write_raw_frame8(const std::string& path, const std::vector<std::uint8_t>& samples) {
    write_whole_file(path, samples);
}

// A raw frame file of two-byte little-endian samples.
inline void write_raw_frame16(const std::string& path, const std::vector<std::uint16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    write_whole_file(path, bytes);
}

}  // namespace kztest
