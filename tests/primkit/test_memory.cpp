// Tests of the image and signal allocators: step, alignment, zero fill, plane placement.
#include "primkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using Allocator = void* (*)(int, int, int*);

struct AllocCase {
    const char* name;
    Allocator allocate;
    int bytesPerPixel;
    int planes;
};

const AllocCase kAllocators[] = {
    {"8u_C1", [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C1(w, h, s); }, 1, 1},
    {"16u_C1", [](int w, int h, int* s) -> void* { return ippiMalloc_16u_C1(w, h, s); }, 2, 1},
    {"8u_C3", [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C3(w, h, s); }, 3, 1},
    {"16u_C3", [](int w, int h, int* s) -> void* { return ippiMalloc_16u_C3(w, h, s); }, 6, 1},
    {"8u_P3", [](int w, int h, int* s) -> void* { return ippiMalloc_8u_P3(w, h, s); }, 1, 3},
    {"16u_P3", [](int w, int h, int* s) -> void* { return ippiMalloc_16u_P3(w, h, s); }, 2, 3},
};

bool all_zero(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(ImageAllocator, PadsRowsToFourBytesAlignsAndZeroFills) {
    for (const AllocCase& a : kAllocators) {
        for (int width : {1, 2, 3, 5, 7, 640, 641, 1001}) {
            const int height = 3;
            int step = -1;
            auto* block = static_cast<unsigned char*>(a.allocate(width, height, &step));
            ASSERT_NE(block, nullptr) << a.name << " width " << width;
            EXPECT_EQ(step, (width * a.bytesPerPixel + 3) / 4 * 4) << a.name << " width " << width;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << a.name;
            const std::size_t bytes = static_cast<std::size_t>(step) * height * a.planes;
            EXPECT_TRUE(all_zero(block, bytes)) << a.name << " width " << width;
            // The whole block is ours to write (the sanitizer build checks the extent).
            std::memset(block, 0xA5, bytes);
            ippiFree(block);
        }
    }
}

TEST(ImageAllocator, PlanesLieBackToBackInOneBlock) {
    int step = 0;
    const int width = 641;
    const int height = 5;
    Ipp8u* block = ippiMalloc_8u_P3(width, height, &step);
    ASSERT_NE(block, nullptr);
    // Mark the last sample of each plane through the addressing the image
    // records use; the three marks land in distinct bytes of the block.
    for (int k = 0; k < 3; ++k) {
        Ipp8u* plane = block + k * height * step;
        plane[(height - 1) * step + width - 1] = static_cast<Ipp8u>(k + 1);
    }
    EXPECT_EQ(block[(height - 1) * step + width - 1], 1);
    EXPECT_EQ(block[height * step + (height - 1) * step + width - 1], 2);
    EXPECT_EQ(block[3 * height * step - step + width - 1], 3);
    ippiFree(block);
}

TEST(ImageAllocator, RefusesBadSizesAndLeavesTheStep) {
    struct Bad {
        int width;
        int height;
    } const kBad[] = {{0, 1}, {1, 0}, {-1, 10}, {10, -1}, {INT_MAX, 1}, {65536, 65536}, {46341, 46341}};
    for (const AllocCase& a : kAllocators) {
        for (const Bad& b : kBad) {
            int step = 12345;
            EXPECT_EQ(a.allocate(b.width, b.height, &step), nullptr) << a.name << " " << b.width << "x" << b.height;
            EXPECT_EQ(step, 12345) << a.name;
        }
        EXPECT_EQ(a.allocate(4, 4, nullptr), nullptr) << a.name;
    }
}

TEST(SignalAllocator, GivesAlignedZeroedBlocks) {
    for (int len : {1, 3, 64, 1000, 31457280}) {
        Ipp8u* block = ippsMalloc_8u(len);
        ASSERT_NE(block, nullptr) << len;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
        EXPECT_TRUE(all_zero(block, static_cast<std::size_t>(len))) << len;
        block[len - 1] = 1;
        ippsFree(block);
    }
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
}

// Pages of a block that are resident in memory.
std::size_t resident_pages(const unsigned char* block, std::size_t len) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + len) / page * page;
    std::vector<unsigned char> resident((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return 0;
    }
    std::size_t count = 0;
    for (unsigned char r : resident) {
        count += r & 1;
    }
    return count;
}

TEST(SignalAllocator, LargeBlocksTakeMemoryOnlyWhereWritten) {
    // The size of a camera's double buffer; mixed with a small block, both
    // freed through either free function.
    constexpr std::size_t kLen = 31457280;
    Ipp8u* small = ippsMalloc_8u(100);
    Ipp8u* block = ippsMalloc_8u(static_cast<int>(kLen));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(resident_pages(block, kLen), 0u);
    block[kLen / 2] = 7;
    EXPECT_EQ(resident_pages(block, kLen), 1u);
    EXPECT_EQ(block[kLen / 2 + 1], 0);
    int step = 0;
    Ipp16u* image = ippiMalloc_16u_P3(2592, 1944, &step);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(resident_pages(reinterpret_cast<unsigned char*>(image), 3u * 1944 * step), 0u);
    ippsFree(image);
    ippiFree(block);
    ippsFree(small);
}

TEST(SignalAllocator, FreeingNullIsHarmless) {
    ippiFree(nullptr);
    ippsFree(nullptr);
}

}  // namespace
