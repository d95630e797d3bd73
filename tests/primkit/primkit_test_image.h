// Test images for the primitive tests: padded rows, a fixed pseudo-random
// fill, and a check that nothing outside the region changed.
#pragma once

#include "primkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kztest {

// Deterministic bytes: the same seed gives the same image on every run.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

private:
    std::uint32_t state_;
};

// n deterministic bytes.
inline std::vector<unsigned char> random_bytes(std::size_t n, std::uint32_t seed) {
    std::vector<unsigned char> bytes(n);
    Lcg rng(seed);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng.next());
    }
    return bytes;
}

// An image of width x height pixels of `channels` samples of T, whose rows are
// `padBytes` longer than the samples need. The padding holds random bytes too,
// so a kernel that writes past the region is caught by unchanged_outside().
template <typename T>
class TestImage {
public:
    TestImage(int width, int height, int channels, int padBytes, std::uint32_t seed)
        : width_(width),
          height_(height),
          channels_(channels),
          step_(width * channels * static_cast<int>(sizeof(T)) + padBytes),
          bytes_(static_cast<std::size_t>(step_) * height) {
        Lcg rng(seed);
        for (auto& b : bytes_) {
            b = static_cast<unsigned char>(rng.next());
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int step() const { return step_; }
    IppiSize size() const { return {width_, height_}; }
    T* data() { return reinterpret_cast<T*>(bytes_.data()); }
    const T* data() const { return reinterpret_cast<const T*>(bytes_.data()); }

    T get(int x, int y, int c = 0) const {
        T v;
        std::memcpy(&v, bytes_.data() + offset(x, y, c), sizeof(T));
        return v;
    }
    void set(int x, int y, int c, T v) { std::memcpy(bytes_.data() + offset(x, y, c), &v, sizeof(T)); }
    void fill(T v) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                for (int c = 0; c < channels_; ++c) {
                    set(x, y, c, v);
                }
            }
        }
    }

    // The padding bytes of every row are what `before` holds.
    ::testing::AssertionResult unchanged_outside(const TestImage& before) const {
        const int rowBytes = width_ * channels_ * static_cast<int>(sizeof(T));
        for (int y = 0; y < height_; ++y) {
            for (int b = rowBytes; b < step_; ++b) {
                const std::size_t at = static_cast<std::size_t>(y) * step_ + b;
                if (bytes_[at] != before.bytes_[at]) {
                    return ::testing::AssertionFailure() << "padding byte " << b << " of row " << y << " changed";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::size_t offset(int x, int y, int c) const {
        return static_cast<std::size_t>(y) * step_ + (static_cast<std::size_t>(x) * channels_ + c) * sizeof(T);
    }

    int width_;
    int height_;
    int channels_;
    int step_;
    std::vector<unsigned char> bytes_;
};

}  // namespace kztest
