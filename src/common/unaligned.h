// Sample loads and stores that do not assume the sample's alignment.
#pragma once

#include <cstddef>
#include <cstring>

namespace kz {

// Rows of two-byte samples may lie an odd number of bytes apart, which puts
// their samples off the sample alignment. Such rows are addressed as bytes
// and their samples moved with memcpy, which is defined for any address and
// compiles to a plain (or vector) load or store; no pointer to a misaligned
// sample is ever formed.

// Sample i of type T of the run starting at byte address p.
template <typename T>
[[gnu::always_inline]] inline T load_at(const void* p, std::ptrdiff_t i) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(p) + i * static_cast<std::ptrdiff_t>(sizeof(T)), sizeof v);
    return v;
}

template <typename T>
[[gnu::always_inline]] inline void store_at(void* p, std::ptrdiff_t i, T v) {
    std::memcpy(static_cast<unsigned char*>(p) + i * static_cast<std::ptrdiff_t>(sizeof(T)), &v, sizeof v);
}

// Byte address of row y of an image whose rows are step bytes apart.
template <typename Byte>
[[gnu::always_inline]] inline Byte* row_bytes(Byte* base, std::ptrdiff_t step, int y) {
    return base + step * y;
}

}  // namespace kz
