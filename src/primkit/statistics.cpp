// Region means, summed exactly in integers.
#include "primkit.h"

#include "primkit_internal.h"

#include <algorithm>
#include <cstdint>

namespace kz::primkit {
namespace {

// Samples per partial sum, as many as the accumulator holds without wrapping:
// 256 bytes fit a 16-bit lane and 32768 signed 16-bit samples a 32-bit lane.
// The narrower the lane, the more samples one vector instruction adds.
template <typename Acc>
constexpr int kRun = sizeof(Acc) == 2 ? 256 : 32768;

template <typename T, typename Acc>
[[gnu::always_inline]] inline Acc sum_run(const unsigned char* __restrict p, int n) {
    Acc sum = 0;
    for (int i = 0; i < n; ++i) {
        sum = static_cast<Acc>(sum + load_at<T>(p, i));
    }
    return sum;
}

template <typename T, typename Acc>
struct SumRow {
    [[gnu::always_inline]] std::int64_t operator()(const unsigned char* p, int n) const {
        std::int64_t total = 0;
        for (int i = 0; i < n; i += kRun<Acc>) {
            total += sum_run<T, Acc>(p + i * sizeof(T), n - i < kRun<Acc> ? n - i : kRun<Acc>);
        }
        return total;
    }
};

// Three-channel sums. 48 consecutive samples hold 16 whole pixels, so lane j of
// a 48-wide accumulator always sees channel j % 3: the inner loop is a plain
// lane-wise add, and the lanes are folded into channels once per run.
constexpr int kLanes = 48;

template <typename T, typename Acc>
struct SumRowC3 {
    [[gnu::always_inline]] void operator()(const unsigned char* p, int width, std::int64_t* total) const {
        const int samples = 3 * width;
        int i = 0;
        while (samples - i >= kLanes) {
            Acc lanes[kLanes] = {};
            const int blocks = std::min((samples - i) / kLanes, kRun<Acc>);
            const unsigned char* __restrict q = p + i * sizeof(T);
            for (int b = 0; b < blocks; ++b) {
                for (int j = 0; j < kLanes; ++j) {
                    lanes[j] = static_cast<Acc>(lanes[j] + load_at<T>(q, kLanes * b + j));
                }
            }
            for (int j = 0; j < kLanes; ++j) {
                total[j % 3] += lanes[j];
            }
            i += blocks * kLanes;
        }
        for (; i < samples; ++i) {
            total[i % 3] += load_at<T>(p, i);
        }
    }
};

template <typename T, typename Acc>
IppStatus mean_c1(const T* src, int step, IppiSize size, Ipp64f* mean) {
    if (mean == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_image(src, step, size); status != ippStsNoErr) {
        return status;
    }
    std::int64_t total = 0;
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < size.height; ++y) {
        total += kz::run_at<SumRow<T, Acc>>(level, row_at(src, step, y), size.width);
    }
    *mean = static_cast<double>(total) / (static_cast<double>(size.width) * size.height);
    return ippStsNoErr;
}

template <typename T, typename Acc>
IppStatus mean_c3(const T* src, int step, IppiSize size, Ipp64f mean[3]) {
    if (mean == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_image(src, step, size); status != ippStsNoErr) {
        return status;
    }
    std::int64_t total[3] = {0, 0, 0};
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < size.height; ++y) {
        kz::run_at<SumRowC3<T, Acc>>(level, row_at(src, step, y), size.width, &total[0]);
    }
    const double count = static_cast<double>(size.width) * size.height;
    for (int k = 0; k < 3; ++k) {
        mean[k] = static_cast<double>(total[k]) / count;
    }
    return ippStsNoErr;
}

}  // namespace
}  // namespace kz::primkit

using namespace kz::primkit;

extern "C" {

IppStatus ippiMean_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean) {
    return mean_c1<Ipp8u, std::uint16_t>(pSrc, srcStep, roiSize, pMean);
}

IppStatus ippiMean_16s_C1R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean) {
    return mean_c1<Ipp16s, std::int32_t>(pSrc, srcStep, roiSize, pMean);
}

IppStatus ippiMean_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]) {
    return mean_c3<Ipp8u, std::uint16_t>(pSrc, srcStep, roiSize, mean);
}

IppStatus ippiMean_16s_C3R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]) {
    return mean_c3<Ipp16s, std::int32_t>(pSrc, srcStep, roiSize, mean);
}

}  // extern "C"
