// Image and signal memory: 64-byte aligned, zero-filled blocks.
#include "primkit.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// 64 bytes is one cache line and the widest vector register, so no kernel
// starts a frame on a split load.
constexpr std::size_t kAlignment = 64;

void* allocateZeroed(std::int64_t bytes)
{
    if (bytes < 1 || bytes > INT_MAX) {
        return nullptr;
    }
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, static_cast<std::size_t>(bytes)) != 0) {
        return nullptr;
    }
    std::memset(block, 0, static_cast<std::size_t>(bytes));
    return block;
}

// Rows are padded to 4 bytes only, never to the block alignment: a display
// bitmap laid over the image takes its row length from the width alone.
void* allocateImage(int width, int height, int bytesPerPixel, int planes, int* pStepBytes)
{
    if (width < 1 || height < 1 || pStepBytes == nullptr) {
        return nullptr;
    }
    const std::int64_t step = (static_cast<std::int64_t>(width) * bytesPerPixel + 3) / 4 * 4;
    if (step > INT_MAX) {
        return nullptr;
    }
    void* block = allocateZeroed(step * height * planes);
    if (block != nullptr) {
        *pStepBytes = static_cast<int>(step);
    }
    return block;
}

}  // namespace

extern "C" {

Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp8u*>(allocateImage(widthPixels, heightPixels, 1, 1, pStepBytes));
}

Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp16u*>(allocateImage(widthPixels, heightPixels, 2, 1, pStepBytes));
}

Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp8u*>(allocateImage(widthPixels, heightPixels, 3, 1, pStepBytes));
}

Ipp16u* ippiMalloc_16u_C3(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp16u*>(allocateImage(widthPixels, heightPixels, 6, 1, pStepBytes));
}

Ipp8u* ippiMalloc_8u_P3(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp8u*>(allocateImage(widthPixels, heightPixels, 1, 3, pStepBytes));
}

Ipp16u* ippiMalloc_16u_P3(int widthPixels, int heightPixels, int* pStepBytes)
{
    return static_cast<Ipp16u*>(allocateImage(widthPixels, heightPixels, 2, 3, pStepBytes));
}

void ippiFree(void* ptr)
{
    std::free(ptr);
}

Ipp8u* ippsMalloc_8u(int len)
{
    return static_cast<Ipp8u*>(allocateZeroed(len));
}

void ippsFree(void* ptr)
{
    std::free(ptr);
}

}  // extern "C"
