// Test helper: four adjacent pages that are read-write, inaccessible, read-only and unmapped.
#pragma once

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>

namespace kztest {

// Page k starts at page(k). The unmapped fourth page stays free as long as
// nothing else maps memory meanwhile, which holds within one test.
class GuardPages {
public:
    enum Page { kReadWrite = 0, kNoAccess = 1, kReadOnly = 2, kUnmapped = 3 };

    GuardPages() : m_pageBytes(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        void* base = ::mmap(nullptr, 4 * m_pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            ADD_FAILURE() << "mmap failed";
            return;
        }
        m_base = static_cast<unsigned char*>(base);
        EXPECT_EQ(::mprotect(page(kNoAccess), m_pageBytes, PROT_NONE), 0);
        EXPECT_EQ(::mprotect(page(kReadOnly), m_pageBytes, PROT_READ), 0);
        EXPECT_EQ(::munmap(page(kUnmapped), m_pageBytes), 0);
    }
    ~GuardPages() {
        if (m_base != nullptr) ::munmap(m_base, 3 * m_pageBytes);
    }
    GuardPages(const GuardPages&) = delete;
    GuardPages& operator=(const GuardPages&) = delete;

    unsigned char* page(int k) const { return m_base + k * m_pageBytes; }
    std::size_t page_bytes() const { return m_pageBytes; }

private:
    std::size_t m_pageBytes;
    unsigned char* m_base = nullptr;
};

}  // namespace kztest
