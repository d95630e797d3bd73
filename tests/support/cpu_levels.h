// The vector levels this machine runs, for tests that run a library's kernels at each.
#pragma once

#include "cpu_dispatch.h"

#include <vector>

namespace kztest {

// Every level up to the processor's, the baseline first.
inline std::vector<kz::CpuLevel> cpu_levels() {
    std::vector<kz::CpuLevel> levels;
    for (int l = 0; l <= static_cast<int>(kz::detected_cpu_level()); ++l) {
        levels.push_back(static_cast<kz::CpuLevel>(l));
    }
    return levels;
}

inline const char* level_name(kz::CpuLevel level) {
    switch (level) {
    case kz::CpuLevel::kAvx512:
        return "AVX-512";
    case kz::CpuLevel::kAvx2:
        return "AVX2";
    case kz::CpuLevel::kSse42:
        return "SSE4.2";
    case kz::CpuLevel::kBaseline:
        break;
    }
    return "baseline";
}

// Caps the dispatch of the library objects the test links for one scope.
class ScopedCpuLevel {
public:
    explicit ScopedCpuLevel(kz::CpuLevel level) : m_before(kz::cap_cpu_level(level)) {}
    ~ScopedCpuLevel() { kz::cap_cpu_level(m_before); }
    ScopedCpuLevel(const ScopedCpuLevel&) = delete;
    ScopedCpuLevel& operator=(const ScopedCpuLevel&) = delete;

private:
    kz::CpuLevel m_before;
};

}  // namespace kztest
