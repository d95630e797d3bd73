// Run-time choice of the hot kernels' vector level from what the processor reports.
#pragma once

#include <atomic>

// GCC 12 takes the deliberately undefined start values of the AVX-512
// intrinsics (_mm512_undefined_*) for uninitialised variables and warns
// (GCC bug 105593, fixed in GCC 13). Files with vector kernels include this
// header before <immintrin.h>, so the pragma covers the intrinsics' bodies.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The widest level the build may dispatch to (KZSDK_CPU_LEVEL_CAP in CMake):
// 3 AVX-512, 2 AVX2, 1 SSE4.2, 0 the x86-64 baseline. A build capped at AVX2
// runs on this machine as it would on a processor without AVX-512.
#ifndef KZ_CPU_LEVEL_CAP
#define KZ_CPU_LEVEL_CAP 3
#endif

// Each level's kernels are compiled for it through these attributes; the
// rest of the library stays at the baseline, so it runs on any x86-64.
// AVX-512 here means x86-64-v4 (F, BW, CD, DQ, VL) with VBMI's byte permutes;
// a processor with AVX-512 but without VBMI takes the AVX2 kernels.
#if defined(__clang__)
// clang takes the levels' features one by one, and its own way of asking
// for full-width vectors.
#define KZ_TARGET_SSE42 __attribute__((target("sse4.2,popcnt")))
#define KZ_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,fma,f16c,lzcnt,movbe,popcnt")))
#define KZ_TARGET_AVX512                                                                                   \
    __attribute__((target("avx512f,avx512bw,avx512cd,avx512dq,avx512vl,avx512vbmi,avx2,bmi,bmi2,fma,f16c," \
                          "lzcnt,movbe,popcnt"),                                                           \
                   min_vector_width(512)))
#else
#define KZ_TARGET_SSE42 __attribute__((target("arch=x86-64-v2")))
#define KZ_TARGET_AVX2 __attribute__((target("arch=x86-64-v3")))
#define KZ_TARGET_AVX512 __attribute__((target("arch=x86-64-v4,avx512vbmi,prefer-vector-width=512")))
#endif

namespace kz {

enum class CpuLevel : int { kBaseline = 0, kSse42 = 1, kAvx2 = 2, kAvx512 = 3 };

// Whether the processor runs a level's kernels. GCC knows the levels by
// name; clang only their features, so it asks for the ones the kernels use
// (every processor that has them has the level's lesser extensions too).
inline bool cpu_supports_level(CpuLevel level) {
#if defined(__clang__)
    const bool v2 = __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
    const bool v3 = v2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
    const bool v4 = v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512vl");
#else
    const bool v2 = __builtin_cpu_supports("x86-64-v2");
    const bool v3 = __builtin_cpu_supports("x86-64-v3");
    const bool v4 = __builtin_cpu_supports("x86-64-v4");
#endif
    switch (level) {
    case CpuLevel::kAvx512:
        return v4 && __builtin_cpu_supports("avx512vbmi");
    case CpuLevel::kAvx2:
        return v3;
    case CpuLevel::kSse42:
        return v2;
    case CpuLevel::kBaseline:
        break;
    }
    return true;
}

// The widest level this processor runs.
inline CpuLevel detected_cpu_level() {
    static const CpuLevel kLevel = [] {
        __builtin_cpu_init();
        for (const CpuLevel level : {CpuLevel::kAvx512, CpuLevel::kAvx2, CpuLevel::kSse42}) {
            if (cpu_supports_level(level)) return level;
        }
        return CpuLevel::kBaseline;
    }();
    return kLevel;
}

namespace detail {
// Inline and hidden, so every library holds a cap of its own.
inline std::atomic<int>& cpu_level_cap() {
    static std::atomic<int> cap{KZ_CPU_LEVEL_CAP};
    return cap;
}
}  // namespace detail

// The level the kernels of this library run at: the processor's, at most the cap.
inline CpuLevel cpu_level() {
    const int cap = detail::cpu_level_cap().load(std::memory_order_relaxed);
    const int detected = static_cast<int>(detected_cpu_level());
    return static_cast<CpuLevel>(detected < cap ? detected : cap);
}

// For tests: caps the dispatch of the library whose objects the caller is
// linked with and returns the cap before. Kernels started meanwhile on other
// threads may run at either level; both give the same results.
inline CpuLevel cap_cpu_level(CpuLevel cap) {
    return static_cast<CpuLevel>(detail::cpu_level_cap().exchange(static_cast<int>(cap)));
}

// dispatch<Kernel>(args...) runs Kernel{}(args...) compiled for the current
// level. Kernel's call operator is an always-inline template over the
// arguments; each entry below inlines it into a function built for its
// level, so the vectoriser uses that level's registers.
template <typename Kernel, typename... Args>
KZ_TARGET_AVX512 auto run_avx512(Args... args) {
    return Kernel{}(args...);
}

template <typename Kernel, typename... Args>
KZ_TARGET_AVX2 auto run_avx2(Args... args) {
    return Kernel{}(args...);
}

template <typename Kernel, typename... Args>
KZ_TARGET_SSE42 auto run_sse42(Args... args) {
    return Kernel{}(args...);
}

template <typename Kernel, typename... Args>
auto run_baseline(Args... args) {
    return Kernel{}(args...);
}

template <typename Kernel, typename... Args>
auto run_at(CpuLevel level, Args... args) {
    switch (level) {
    case CpuLevel::kAvx512:
        return run_avx512<Kernel>(args...);
    case CpuLevel::kAvx2:
        return run_avx2<Kernel>(args...);
    case CpuLevel::kSse42:
        return run_sse42<Kernel>(args...);
    case CpuLevel::kBaseline:
        break;
    }
    return run_baseline<Kernel>(args...);
}

template <typename Kernel, typename... Args>
auto dispatch(Args... args) {
    return run_at<Kernel>(cpu_level(), args...);
}

}  // namespace kz
