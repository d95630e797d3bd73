// CString, CObject and the MFC value types.
#include "kzplatform_mfc.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Keeps CString's text in one std::string, m_text, and treats a null C string as empty text
// throughout. Out-of-range positions are clamped by the substring methods and answered with -1 or
// '\0' by the lookups. Formatting runs through FormatV, which replaces the text, while Left, Right
// and Mid build new strings through the pointer-and-length constructor. The CObject members at the
// end give a runtime class record and hooks that do nothing.
CString::CString(const char* psz) : m_text(psz != nullptr ? psz : "") {}

CString::CString(const char* pch, int nLength) {
    if (pch != nullptr && nLength > 0) {
        // nLength is only an upper bound: "abc" with 10 gives three characters, and an embedded
        // NUL ends the copy early, in Left, Right and Mid too.
        m_text.assign(pch, strnlen(pch, static_cast<std::size_t>(nLength)));
    }
}

CString::CString(char ch, int nRepeat) {
    if (nRepeat > 0) {
        m_text.assign(static_cast<std::size_t>(nRepeat), ch);
    }
}

CString& CString::operator=(const char* psz) {
    m_text.assign(psz != nullptr ? psz : "");
    return *this;
}

char CString::GetAt(int nIndex) const {
    return nIndex >= 0 && nIndex < GetLength() ? m_text[static_cast<std::size_t>(nIndex)] : '\0';
}

void CString::Format(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...) {
    // Formatting into a separate string keeps the present text intact, so the arguments may point
    // into it; FormatV clears its own target first.
    CString tail;
    va_list args;
    va_start(args, pszFormat);
    tail.FormatV(pszFormat, args);
    va_end(args);
    m_text += tail.m_text;
}

void CString::FormatV(const char* pszFormat, va_list args) {
    m_text.clear();
    if (pszFormat == nullptr) {
        return;
    }
    // Most texts are short lines: one pass into a stack buffer, a second only
    // when the text is longer.
    char small[256];
    // The first vsnprintf uses up args, so the copy for a second pass has to be made before it.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, pszFormat, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n is the full length without the terminator, even when the output was cut: 255 characters
    // fit, 256 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        m_text.assign(small, static_cast<std::size_t>(n));
    } else {
        m_text.resize(static_cast<std::size_t>(n));
        // The extra byte is the terminator, which lands on the string's own one.
        std::vsnprintf(m_text.data(), static_cast<std::size_t>(n) + 1, pszFormat, again);
    }
    va_end(again);
}

CString& CString::operator+=(const CString& str) {
    m_text += str.m_text;
    return *this;
}

CString& CString::operator+=(const char* psz) {
    if (psz != nullptr) {
        m_text += psz;
    }
    return *this;
}

CString& CString::operator+=(char ch) {
    m_text += ch;
    return *this;
}

int CString::Compare(const char* psz) const { return std::strcmp(m_text.c_str(), psz != nullptr ? psz : ""); }

int CString::CompareNoCase(const char* psz) const { return strcasecmp(m_text.c_str(), psz != nullptr ? psz : ""); }

CString CString::Left(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_text.c_str(), nCount);
}

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_text.c_str() + (GetLength() - nCount), nCount);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
    nFirst = std::clamp(nFirst, 0, GetLength());
    // Relies on nFirst being clamped already, so the upper bound can't be negative: Mid(3, 10) of
    // "hello" takes 2 characters, "lo".
    nCount = std::clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_text.c_str() + nFirst, nCount);
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength()) {
        return -1;
    }
    std::size_t at = m_text.find(ch, static_cast<std::size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* pszSub, int nStart) const {
    // Unlike the character search, a start equal to the length is allowed; an empty pszSub is
    // found there.
    if (pszSub == nullptr || nStart < 0 || nStart > GetLength()) {
        return -1;
    }
    std::size_t at = m_text.find(pszSub, static_cast<std::size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    std::size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper() {
    for (char& c : m_text) {
        // Passing a negative char to toupper is undefined, hence the cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

CString& CString::Trim() {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(m_text.begin(), m_text.end(), blank);
    // base() points one past the last non-blank. In an all-blank text it falls to the beginning
    // while first is at the end, so the result is empty.
    auto last = std::find_if_not(m_text.rbegin(), m_text.rend(), blank).base();
    m_text = first < last ? std::string(first, last) : std::string();
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject))};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive& /*ar*/) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext& /*dc*/) const {}
