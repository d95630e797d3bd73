// Sample arithmetic: saturating subtraction and the lower threshold.
#include "primkit.h"

#include "primkit_internal.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kz::primkit {
namespace {

template <typename T>
constexpr int kMin = std::numeric_limits<T>::min();
template <typename T>
constexpr int kMax = std::numeric_limits<T>::max();

// Written as the compiler's saturating-subtract idiom for bytes (one packed
// instruction); 16-bit samples are widened, subtracted and clamped.
template <typename T>
struct SubRow {
    [[gnu::always_inline]] void operator()(const T* __restrict src, T* __restrict srcDst, int len) const {
        for (int i = 0; i < len; ++i) {
            if constexpr (std::is_unsigned_v<T>) {
                srcDst[i] = static_cast<T>(srcDst[i] > src[i] ? srcDst[i] - src[i] : 0);
            } else {
                const int v = static_cast<int>(srcDst[i]) - static_cast<int>(src[i]);
                srcDst[i] = static_cast<T>(std::clamp(v, kMin<T>, kMax<T>));
            }
        }
    }
};

// Beyond 20 bits either way every difference of two 16-bit samples rounds to 0
// or saturates, so larger factors change nothing.
constexpr int kScaleLimit = 20;

// v * 2^-scale, rounded to nearest with halves to even.
inline std::int64_t scale_value(std::int64_t v, int scale) {
    if (scale <= 0) {
        return v * (std::int64_t{1} << -scale);
    }
    const std::int64_t q = v >> scale;
    const std::int64_t rest = v - (q << scale);
    const std::int64_t half = std::int64_t{1} << (scale - 1);
    return rest > half || (rest == half && (q & 1) != 0) ? q + 1 : q;
}

template <typename T>
void sub_row_scaled(const T* src, T* srcDst, int len, int scale) {
    for (int i = 0; i < len; ++i) {
        const std::int64_t v = scale_value(std::int64_t{srcDst[i]} - src[i], scale);
        srcDst[i] = static_cast<T>(std::clamp<std::int64_t>(v, kMin<T>, kMax<T>));
    }
}

template <typename T>
IppStatus subtract(const T* src, T* srcDst, int len, int scaleFactor) {
    if (src == nullptr || srcDst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (len < 1) {
        return ippStsSizeErr;
    }
    // The fast row takes its two pointers as unaliased; an image minus itself
    // goes the plain way.
    if (scaleFactor == 0 && src != srcDst) {
        kz::dispatch<SubRow<T>>(src, srcDst, len);
    } else {
        sub_row_scaled(src, srcDst, len, std::clamp(scaleFactor, -kScaleLimit, kScaleLimit));
    }
    return ippStsNoErr;
}

struct ThresholdRow {
    [[gnu::always_inline]] void operator()(unsigned char* row, int width, Ipp16s threshold) const {
        for (int x = 0; x < width; ++x) {
            store_at<Ipp16s>(row, x, std::max(load_at<Ipp16s>(row, x), threshold));
        }
    }
};

}  // namespace
}  // namespace kz::primkit

using namespace kz::primkit;

extern "C" {

IppStatus ippsSub_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor) {
    return subtract(pSrc, pSrcDst, len, scaleFactor);
}

IppStatus ippsSub_16s_ISfs(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len, int scaleFactor) {
    return subtract(pSrc, pSrcDst, len, scaleFactor);
}

IppStatus ippiThreshold_LT_16s_C1IR(Ipp16s* pSrcDst, int srcDstStep, IppiSize roiSize, Ipp16s threshold) {
    if (IppStatus status = check_image(pSrcDst, srcDstStep, roiSize); status != ippStsNoErr) {
        return status;
    }
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < roiSize.height; ++y) {
        kz::run_at<ThresholdRow>(level, row_at(pSrcDst, srcDstStep, y), roiSize.width, threshold);
    }
    return ippStsNoErr;
}

}  // extern "C"
