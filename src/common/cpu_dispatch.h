// Function multi-versioning for the hot kernels of primkit and pixkit.
#pragma once

// KZ_CPU_CLONES builds a kernel for x86-64-v3 (AVX2), x86-64-v2 and the
// baseline and lets the loader pick one. The pick runs through an ifunc
// resolver during relocation, before ThreadSanitizer's runtime exists, so the
// ThreadSanitizer build keeps the baseline version only.
#if defined(__SANITIZE_THREAD__)
#define KZ_SANITIZE_THREAD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KZ_SANITIZE_THREAD 1
#endif
#endif

#if defined(KZ_SANITIZE_THREAD)
#define KZ_CPU_CLONES
#else
#define KZ_CPU_CLONES __attribute__((target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
#endif

namespace kz {

// For kernels written with AVX2 and FMA intrinsics and chosen at run time.
inline bool cpu_has_avx2_fma() {
    static const bool kHas = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return kHas;
}

}  // namespace kz
