// The error box and the save dialog, with hooks that tests answer.
#pragma once

#include "kzexport.h"
#include "kzplatform_mfc.h"
#include "kzplatform_types.h"

#include <cstdint>

#define IDOK 1
#define IDCANCEL 2

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u

typedef std::intptr_t INT_PTR;

// What a file dialog asks, as passed to a file-dialog hook. The strings are
// the caller's and valid during the call; any of them may be null.
struct KZFileDialogRequest {
    BOOL bOpenFileDialog;    // FALSE for a save dialog
    const char* defaultExt;  // without the dot
    const char* fileName;    // initial file name
    DWORD flags;             // OFN_ flags
    // MFC filter text: pairs of a label and ';'-separated patterns, each
    // ended by '|', the whole ended by another '|'.
    const char* filter;
};

// A hook answers in place of the user. An error-box hook returns when the
// "user" has closed the box. A file-dialog hook returns IDOK with the chosen
// path in *path, or IDCANCEL. context is the pointer given with the hook.
typedef void (*KZErrorBoxHook)(const char* text, const char* caption, void* context);
typedef int (*KZFileDialogHook)(const KZFileDialogRequest* request, CString* path, void* context);

extern "C" {

// Installs (or, with null, removes) the process-wide hook. Any thread may
// install; a box or dialog already being answered keeps the hook it took.
KZ_PLATFORM_API void KZ_SetErrorBoxHook(KZErrorBoxHook hook, void* context);
KZ_PLATFORM_API void KZ_SetFileDialogHook(KZFileDialogHook hook, void* context);

// A modal error box with the text, the caption and an OK button; returns when
// it has been closed. Through the hook when one is installed; otherwise a
// desktop dialog where one can be shown (zenity with a display), else the
// line "<caption>: <text>" on standard error. Null strings count as empty.
KZ_PLATFORM_API void KZ_ShowErrorBox(const char* text, const char* caption);

}  // extern "C"

// A modal file-selection dialog with the interface of MFC's CFileDialog.
// DoModal asks the hook when one is installed; otherwise a desktop dialog
// where one can be shown (zenity with a display), else it is cancelled. As
// in MFC, a chosen name without an extension gets the default extension.
//
// Threading: DoModal blocks its caller until the dialog is answered; it may
// be called from any thread.
class KZ_PLATFORM_API CFileDialog {
public:
    explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* lpszFilter = nullptr,
                         void* pParentWnd = nullptr);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();

    // The chosen path, its last component, and that component's extension
    // without the dot; empty until DoModal returned IDOK.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    DWORD m_dwFlags;
    CString m_strFilter;
    CString m_strPathName;
};
