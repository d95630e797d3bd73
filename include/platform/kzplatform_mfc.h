// The small MFC value types the SDK's interfaces carry: CString, CSize, CObject.
#pragma once

#include "kzexport.h"
#include "kzplatform_types.h"

#include <cstdarg>
#include <string>

// A byte string with the MFC interface the SDK uses. It never holds a null
// pointer: a default or null-constructed string is empty, and the const char*
// conversion is valid (and zero-terminated) until the string changes.
class KZ_PLATFORM_API CString {
public:
    CString() = default;
    CString(const char* psz);  // null gives the empty string
    CString(const char* pch, int nLength);
    CString(char ch, int nRepeat = 1);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* psz);
    ~CString() = default;

    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The character at a position from 0 to GetLength() - 1; 0 outside.
    char GetAt(int nIndex) const;

    // printf-style formatting; a null format gives the empty string.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* pszFormat, va_list args) __attribute__((format(printf, 2, 0)));

    CString& operator+=(const CString& str);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);

    // strcmp and strcasecmp order: negative, zero or positive.
    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;

    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    // Index of the first (last) occurrence, or -1.
    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();

    friend KZ_PLATFORM_API CString operator+(const CString& a, const CString& b);
    friend KZ_PLATFORM_API CString operator+(const CString& a, const char* b);
    friend KZ_PLATFORM_API CString operator+(const char* a, const CString& b);

private:
    std::string m_text;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

struct tagSIZE {
    LONG cx;
    LONG cy;
};

// A width and height.
class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const CSize& other) const { return !(*this == other); }
};
static_assert(sizeof(CSize) == 8, "CSize is two 32-bit integers");

// Stand-ins for the serialisation and diagnostics channels of CObject's
// virtual operations; nothing in the SDK reads or writes through them.
class CArchive {};
class CDumpContext {};

// The run-time class record returned by CObject::GetRuntimeClass.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
};

// Root of the classes whose virtual table starts with the CObject slots:
// GetRuntimeClass, the destructor, Serialize, AssertValid, Dump. Every
// operation does nothing by default. Not copyable, as in MFC.
class KZ_PLATFORM_API CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
};
