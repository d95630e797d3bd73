// Sample loads and stores that do not assume the sample's alignment.
#pragma once

#include <cstring>

namespace kz {

// Rows of two-byte samples may lie an odd number of bytes apart, which puts
// their samples off the sample alignment; moving them as bytes is defined for
// any address and compiles to a plain load or store.
template <typename T>
[[gnu::always_inline]] inline T load_sample(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
[[gnu::always_inline]] inline void store_sample(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace kz
