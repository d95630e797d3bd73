// Helpers shared by the primitive kernels: argument checks and row addressing.
#pragma once

#include "primkit.h"

#include "cpu_dispatch.h"

#include <cstddef>
#include <type_traits>

// Row kernels are built three times, for the x86-64 baseline, for x86-64-v2
// (SSSE3 byte shuffles, which the three-channel kernels need to vectorise) and
// for x86-64-v3 (AVX2); the loader picks the best the processor runs. All
// three compute the same IEEE operations in the same order, so their results
// are identical.
#define PRIMKIT_ROW_KERNEL KZ_CPU_CLONES

namespace primkit {

// Steps are in bytes and need not be multiples of the sample size, so rows are
// addressed through byte offsets.
template <typename T>
inline T* rowAt(T* base, int step, int y)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<std::ptrdiff_t>(step) * y);
}

// True when a three-plane image, or any of its planes, is missing.
template <typename T>
inline bool anyPlaneNull(const T* const planes[3])
{
    return planes == nullptr || planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr;
}

inline bool badSize(IppiSize size)
{
    return size.width < 1 || size.height < 1;
}

// The common check of a one-image region operation, in the order null, size, step.
inline IppStatus checkImage(const void* p, int step, IppiSize size)
{
    if (p == nullptr) {
        return ippStsNullPtrErr;
    }
    if (badSize(size)) {
        return ippStsSizeErr;
    }
    if (step < 1) {
        return ippStsStepErr;
    }
    return ippStsNoErr;
}

// The same for a source and a destination image.
inline IppStatus checkImages(const void* src, int srcStep, const void* dst, int dstStep, IppiSize size)
{
    if (src == nullptr || dst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (badSize(size)) {
        return ippStsSizeErr;
    }
    if (srcStep < 1 || dstStep < 1) {
        return ippStsStepErr;
    }
    return ippStsNoErr;
}

}  // namespace primkit
