// Tests of the pointer-validity checks against pages of known protection.
#include "kzplatform_file.h"

#include "image_guard_pages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using kz::platform::is_readable_memory;
using kz::platform::is_writable_memory;
using kztest::GuardPages;

// One range to check, placed relative to a page of GuardPages. The range may run past firstPage
// into the page behind it, which is how the table gets ranges of mixed protection. The two flags
// are the answers expected from the two checks.
struct Case {
    const char* what;
    int firstPage;
    std::ptrdiff_t offset;  // from the start of firstPage, in bytes
    std::ptrdiff_t bytes;   // -1 for one whole page
    bool readable;
    bool writable;
};

// The rows rely on the page order: the inaccessible page follows the read-write one, and the
// unmapped page follows the read-only one. A row with offset 16 and one page of bytes therefore
// ends 16 bytes inside the next page, and those few bytes must fail the whole range.
const Case kCases[] = {
    {"read-write page", GuardPages::kReadWrite, 0, -1, true, true},
    {"last byte before the inaccessible page", GuardPages::kReadWrite, -1, 1, true, true},
    {"read-write running into inaccessible", GuardPages::kReadWrite, 16, -1, false, false},
    {"inaccessible page", GuardPages::kNoAccess, 0, 1, false, false},
    {"read-only page", GuardPages::kReadOnly, 0, -1, true, false},
    {"read-only running into unmapped", GuardPages::kReadOnly, 100, -1, false, false},
    {"unmapped page", GuardPages::kUnmapped, 8, 8, false, false},
};

TEST(PointerCheck, FollowsThePageProtection) {
    GuardPages pages;
    const auto page = static_cast<std::ptrdiff_t>(pages.page_bytes());
    for (const Case& c : kCases) {
        // A negative offset counts from the end of the page.
        const std::ptrdiff_t offset = c.offset < 0 ? page + c.offset : c.offset;
        // With 4096-byte pages, an offset of -1 has become 4095 here, so a one-byte range covers
        // exactly the last byte of the page. A check that looked one byte too far would hit the
        // next page and fail that row.
        const void* p = pages.page(c.firstPage) + offset;
        const auto bytes = static_cast<std::size_t>(c.bytes < 0 ? page : c.bytes);
        EXPECT_EQ(is_readable_memory(p, bytes), c.readable) << c.what;
        EXPECT_EQ(is_writable_memory(p, bytes), c.writable) << c.what;
    }
}

TEST(PointerCheck, NullAndEmptyRanges) {
    EXPECT_FALSE(is_readable_memory(nullptr, 1));
    EXPECT_FALSE(is_writable_memory(nullptr, 1));
    EXPECT_TRUE(is_readable_memory(nullptr, 0)) << "nothing to touch";
    GuardPages pages;
    // An empty range passes even where no access is allowed, because the length decides before the
    // address matters.
    EXPECT_TRUE(is_writable_memory(pages.page(GuardPages::kNoAccess), 0));
}

TEST(PointerCheck, RangeThatWrapsAroundTheAddressSpace) {
    // Only 16 bytes remain from here to the top of the address space. With 64-bit pointers, start
    // plus 64 wraps round to 48, so a check that compared only the computed end would see a small,
    // harmless number.
    const auto* nearTop = reinterpret_cast<const void*>(UINTPTR_MAX - 15);
    EXPECT_FALSE(is_readable_memory(nearTop, 64));
    // Eight bytes fit below the top without wrapping, so this refusal has to come from the
    // mappings and not from the overflow case above.
    EXPECT_FALSE(is_readable_memory(nearTop, 8)) << "kernel space";
}

TEST(PointerCheck, OrdinaryMemoryAndConstants) {
    // One mebibyte spans many pages (256 of 4096 bytes), so the check has to hold for the whole
    // length and not just for the first page.
    std::vector<unsigned char> heap(1 << 20);
    unsigned char stack[64];
    static const char kConstant[] = "constant data lives in a read-only mapping";
    EXPECT_TRUE(is_writable_memory(heap.data(), heap.size()));
    EXPECT_TRUE(is_writable_memory(stack, sizeof stack));
    EXPECT_TRUE(is_readable_memory(kConstant, sizeof kConstant));
    EXPECT_FALSE(is_writable_memory(kConstant, sizeof kConstant));
}

TEST(PointerCheck, RangeAcrossTwoAdjacentMappingsIsOneRange) {
    // An anonymous page followed by a page of a file mapping: two entries in
    // the mapping list that join without a gap.
    const auto page_bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Both pages are taken in one call so that the second address is known to belong to this test
    // and can be replaced below.
    auto* base = static_cast<unsigned char*>(
        ::mmap(nullptr, 2 * page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    char name[] = "/tmp/kzsdk-pointer-check-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    // The new file is empty. It must be grown to a page first, since touching a mapped page that
    // lies wholly beyond the end of its file raises SIGBUS.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(page_bytes)), 0);
    // MAP_FIXED replaces the second anonymous page in place, so no gap can arise. The differing
    // backing keeps the kernel from merging the two into one entry.
    ASSERT_NE(::mmap(base + page_bytes, page_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0), MAP_FAILED);
    ::close(fd);

    // Starts 10 bytes into the first page and stops 10 bytes before the end of the second, so the
    // range crosses the join without being aligned at either end.
    EXPECT_TRUE(is_writable_memory(base + 10, 2 * page_bytes - 20));
    EXPECT_TRUE(is_readable_memory(base, 2 * page_bytes));
    ::munmap(base, 2 * page_bytes);
}

TEST(PointerCheck, ManyThreadsAtOnce) {
    GuardPages pages;
    std::vector<std::thread> threads;
    // One slot per thread: each worker writes only its own element, so the counts need no lock,
    // and they are read only after the joins.
    std::vector<int> wrong(8, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Both lines add 1 for a wrong answer: the first for a writable page that was
                // refused, the second for an inaccessible one that was accepted.
                wrong[t] += !is_writable_memory(pages.page(GuardPages::kReadWrite), pages.page_bytes());
                wrong[t] += is_readable_memory(pages.page(GuardPages::kNoAccess), 1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
