// Helpers shared by the primitive kernels: argument checks and row addressing.
#pragma once

#include "primkit.h"

#include "cpu_dispatch.h"
#include "unaligned.h"

#include <cstddef>
#include <type_traits>

namespace kz::primkit {

using kz::CpuLevel;
using kz::load_at;
using kz::store_at;

// Steps are in bytes and need not be multiples of the sample size, so rows
// are addressed as bytes; two-byte samples are then moved with load_at and
// store_at, and no pointer to a misaligned sample is formed.
template <typename T>
inline auto row_at(T* base, int step, int y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<Byte*>(base) + static_cast<std::ptrdiff_t>(step) * y;
}

// True when a three-plane image, or any of its planes, is missing.
template <typename T>
inline bool any_plane_null(const T* const planes[3]) {
    return planes == nullptr || planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr;
}

inline bool bad_size(IppiSize size) { return size.width < 1 || size.height < 1; }

// The common check of a one-image region operation, in the order null, size, step.
inline IppStatus check_image(const void* p, int step, IppiSize size) {
    if (p == nullptr) {
        return ippStsNullPtrErr;
    }
    if (bad_size(size)) {
        return ippStsSizeErr;
    }
    if (step < 1) {
        return ippStsStepErr;
    }
    return ippStsNoErr;
}

// The same for a source and a destination image.
inline IppStatus check_images(const void* src, int srcStep, const void* dst, int dstStep, IppiSize size) {
    if (src == nullptr || dst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (bad_size(size)) {
        return ippStsSizeErr;
    }
    if (srcStep < 1 || dstStep < 1) {
        return ippStsStepErr;
    }
    return ippStsNoErr;
}

}  // namespace kz::primkit
