// Plain reference of deviant-pixel detection and correction, and mono test frames.
#pragma once

#include "kzimage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace kztest::deviant_reference {

// A mono frame in a buffer of exactly height * pitch bytes, so that a read
// past the last row is caught by the address sanitizer.
struct Frame {
    std::vector<unsigned char> bytes;
    tagKZMonoImage image{};

    Frame(int width, int height, int bitDepth, int padBytes = 0) {
        const int sampleBytes = bitDepth == 8 ? 1 : 2;
        image.width = width;
        image.height = height;
        image.bitDepth = bitDepth;
        image.pitch = std::max(width, 0) * sampleBytes + padBytes;
        bytes.assign(static_cast<size_t>(std::max(height, 0)) * image.pitch, 0);
        image.data = bytes.empty() ? nullptr : bytes.data();
    }
    Frame(const Frame& other) : bytes(other.bytes), image(other.image) {
        image.data = bytes.empty() ? nullptr : bytes.data();
    }
    Frame& operator=(const Frame&) = delete;

    int get(int x, int y) const {
        const unsigned char* row = bytes.data() + static_cast<size_t>(y) * image.pitch;
        if (image.bitDepth == 8) {
            return row[x];
        }
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }
    void set(int x, int y, int value) {
        unsigned char* row = bytes.data() + static_cast<size_t>(y) * image.pitch;
        if (image.bitDepth == 8) {
            row[x] = static_cast<unsigned char>(value);
        } else {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(row + 2 * x, &v, 2);
        }
    }
    void fill(int value) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                set(x, y, value);
            }
        }
    }
};

// Every byte drawn from rng in turn, so that one generator can fill several
// buffers with different contents.
inline void fill_random(std::vector<unsigned char>& bytes, std::mt19937& rng) {
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
}

struct Found {
    int score;
    int x;
    int y;
};

// The ring, r0 to r7, as offsets (dx, dy).
constexpr int kRing[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}};

inline int ring_sum(const Frame& f, int x, int y) {
    int sum = 0;
    for (const auto& d : kRing) {
        sum += f.get(x + d[0], y + d[1]);
    }
    return sum;
}

// Detection as the algorithm reads: every interior pixel in scan order, judged
// on the frame as it stands, a deviant one replaced at once. Returns the found
// pixels in scan order, with their scores.
inline std::vector<Found> detect(Frame& f) {
    std::vector<Found> found;
    for (int y = 2; y <= f.image.height - 3; ++y) {
        for (int x = 2; x <= f.image.width - 3; ++x) {
            int r[8];
            for (int i = 0; i < 8; ++i) {
                r[i] = f.get(x + kRing[i][0], y + kRing[i][1]);
            }
            int sum = 0;
            int activity = 0;
            for (int i = 0; i < 8; ++i) {
                sum += r[i];
                activity += std::abs(r[i] - r[(i + 1) % 8]);
            }
            const int mean = sum / 8;
            activity /= 8;
            if (activity == 0) {
                activity = 1;
            }
            const int deviation = std::abs(f.get(x, y) - mean);
            if (deviation > 8 * activity) {
                f.set(x, y, mean);
                found.push_back({deviation - 8 * activity, x, y});
            }
        }
    }
    return found;
}

inline void correct(Frame& f, int count, const tagKZPoint* points) {
    for (int i = 0; i < count; ++i) {
        f.set(points[i].x, points[i].y, ring_sum(f, points[i].x, points[i].y) / 8);
    }
}

}  // namespace kztest::deviant_reference
