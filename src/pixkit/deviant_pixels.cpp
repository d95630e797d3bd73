// Deviant-pixel detection and correction: ring tests, the detection scan and the list repair.
#include "kzdeviant.h"

#include "cpu_dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

namespace {

// One found pixel, kept only for the duration of a detection.
struct tagKZHotPixel {
    int score;
    int x;
    int y;
};

constexpr int kThresholdFactor = 8;

// Pixels per block of the detection scan. A block is scored in one branch-free
// pass, then walked in order for the few pixels that need work.
constexpr int kBlock = 64;

// A view of an image's samples; step is in samples.
template <typename T>
struct Samples {
    T* data;
    std::ptrdiff_t step;
    int width;
    int height;
};

template <typename T>
Samples<T> samples_of(const tagKZMonoImage& image) {
    const std::ptrdiff_t step = sizeof(T) == 1 ? image.pitch : image.pitch / 2;
    return {reinterpret_cast<T*>(image.data), step, image.width, image.height};
}

// ============================================================================
// Ring test
//
//     r0 . r1 . r2
//     .  .  .  .  .
//     r7 .  c  . r3
//     .  .  .  .  .
//     r6 . r5 . r4
//
// score = |c - mean| - 8 * max(activity, 1); the pixel is deviant when the
// score is positive. In 32-bit arithmetic no sum can overflow (eight 16-bit
// samples). With samples of at most 4095 every sum and the score also fit in
// 16 bits, and 16-bit lanes score twice as many pixels per instruction.
// ============================================================================

// Samples of at most this value may be scored in 16-bit lanes.
constexpr int kNarrowLimit = 4095;

template <typename Lane>
inline Lane magnitude(Lane v) {
    return v < 0 ? static_cast<Lane>(-v) : v;
}

template <typename Lane>
struct Ring {
    Lane sum;
    Lane activity;
};

template <typename Lane>
inline Ring<Lane> ring_at(Lane r0, Lane r1, Lane r2, Lane r3, Lane r4, Lane r5, Lane r6, Lane r7) {
    const auto sum = static_cast<Lane>(r0 + r1 + r2 + r3 + r4 + r5 + r6 + r7);
    const auto turns = static_cast<Lane>(
        magnitude<Lane>(r0 - r1) + magnitude<Lane>(r1 - r2) + magnitude<Lane>(r2 - r3) + magnitude<Lane>(r3 - r4) +
        magnitude<Lane>(r4 - r5) + magnitude<Lane>(r5 - r6) + magnitude<Lane>(r6 - r7) + magnitude<Lane>(r7 - r0));
    return {sum, std::max<Lane>(turns >> 3, 1)};
}

template <typename Lane>
inline Lane score_of(Lane centre, const Ring<Lane>& ring) {
    return static_cast<Lane>(magnitude<Lane>(centre - (ring.sum >> 3)) - kThresholdFactor * ring.activity);
}

// Reads the ring of the pixel at p as memory holds it now.
// Precondition: p lies at least two pixels inside every edge.
template <typename T>
inline Ring<int> ring_around(const T* p, std::ptrdiff_t step) {
    const T* up = p - 2 * step;
    const T* down = p + 2 * step;
    return ring_at<int>(up[-2], up[0], up[2], p[2], down[2], down[0], down[-2], p[-2]);
}

// Scores n consecutive pixels of one row, starting at row[0], into score[0..n)
// and returns the highest score. Preconditions: every pixel lies at least two
// pixels inside every edge; Lane is int, or no sample exceeds kNarrowLimit.
template <typename T, typename Lane>
[[gnu::always_inline]] inline Lane score_run(const T* __restrict row, std::ptrdiff_t step, int n,
                                             Lane* __restrict score) {
    const T* __restrict up = row - 2 * step;
    const T* __restrict down = row + 2 * step;
    Lane highest = std::numeric_limits<Lane>::min();
    for (int i = 0; i < n; ++i) {
        const Ring<Lane> ring =
            ring_at<Lane>(up[i - 2], up[i], up[i + 2], row[i + 2], down[i + 2], down[i], down[i - 2], row[i - 2]);
        const Lane s = score_of<Lane>(row[i], ring);
        score[i] = s;
        highest = std::max(highest, s);
    }
    return highest;
}

// ============================================================================
// Detection scan
//
// Rows y = 2 .. height - 3 top to bottom, columns x = 2 .. width - 3 left to
// right. A deviant pixel is replaced by its ring mean at once, so a pixel
// examined later whose ring holds it sees the repaired value. Of those later
// pixels, the ones below (row y + 2) are scored after the whole row is done
// and read memory as it then stands; only the pixel two to the right in the
// same row can have been scored before the repair, so exactly that one is
// scored again. Pixels of both column parities can be waiting for that at
// once, hence one waiting column per parity. A repair writes a mean of
// samples, so it never lifts a sample above kNarrowLimit.
// ============================================================================

template <typename T, typename Lane>
[[gnu::always_inline]] inline void scan(const Samples<T>& image, std::vector<tagKZHotPixel>& found) {
    Lane score[kBlock];
    for (int y = 2; y <= image.height - 3; ++y) {
        T* row = image.data + y * image.step;
        int rescore[2] = {-1, -1};  // per parity: column whose left ring sample was repaired after scoring
        for (int x0 = 2; x0 <= image.width - 3; x0 += kBlock) {
            const int n = std::min(kBlock, image.width - 2 - x0);
            if (score_run<T, Lane>(row + x0, image.step, n, score) <= 0 && std::max(rescore[0], rescore[1]) < x0) {
                continue;
            }
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                if (score[i] <= 0 && x != rescore[x & 1]) {
                    continue;
                }
                T* p = row + x;
                const Ring<int> ring = ring_around(p, image.step);
                const int s = score_of<int>(*p, ring);
                if (s > 0) {
                    *p = static_cast<T>(ring.sum >> 3);
                    found.push_back({s, x, y});
                    rescore[x & 1] = x + 2;
                }
            }
        }
    }
}

template <typename T>
[[gnu::always_inline]] inline int highest_sample(const Samples<T>& image) {
    int highest = 0;
    for (int y = 0; y < image.height; ++y) {
        const T* row = image.data + y * image.step;
        for (int x = 0; x < image.width; ++x) {
            highest = std::max<int>(highest, row[x]);
        }
    }
    return highest;
}

// The scans are built for every vector level and run at the processor's.
struct ScanBytes {
    [[gnu::always_inline]] void operator()(const Samples<std::uint8_t>* image,
                                           std::vector<tagKZHotPixel>* found) const {
        scan<std::uint8_t, std::int16_t>(*image, *found);
    }
};

struct ScanWords {
    [[gnu::always_inline]] void operator()(const Samples<std::uint16_t>* image,
                                           std::vector<tagKZHotPixel>* found) const {
        if (highest_sample(*image) <= kNarrowLimit) {
            scan<std::uint16_t, std::int16_t>(*image, *found);
        } else {
            scan<std::uint16_t, int>(*image, *found);
        }
    }
};

template <typename T>
void correct(const Samples<T>& image, int count, const tagKZPoint* points) {
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x;
        const int y = points[i].y;
        // Outside the interior the ring would leave the image.
        if (x < 2 || y < 2 || x > image.width - 3 || y > image.height - 3) {
            continue;
        }
        T* p = image.data + y * image.step + x;
        *p = static_cast<T>(ring_around(p, image.step).sum >> 3);
    }
}

}  // namespace

KZResult KZ_DeviantPixelDetection(tagKZMonoImage* image, KZDPCAlgorithm algorithm, int* count, tagKZPoint* points,
                                  int maximum) {
    if (algorithm != KZ_DPC_ALGO_1 || image == nullptr || count == nullptr || points == nullptr) {
        return KZ_SUCCESS;
    }

    KZResult result = KZ_SUCCESS;
    std::vector<tagKZHotPixel> found;
    if (image->data != nullptr && image->width >= 5 && image->height >= 5) {
        try {
            if (image->bitDepth == 8) {
                const Samples<std::uint8_t> samples = samples_of<std::uint8_t>(*image);
                kz::dispatch<ScanBytes>(&samples, &found);
            } else {
                const Samples<std::uint16_t> samples = samples_of<std::uint16_t>(*image);
                kz::dispatch<ScanWords>(&samples, &found);
            }
        } catch (const std::bad_alloc&) {
            result = KZ_FAILURE;
        }
    }

    std::sort(found.begin(), found.end(),
              [](const tagKZHotPixel& a, const tagKZHotPixel& b) { return a.score > b.score; });
    const int kept = static_cast<int>(std::min<std::ptrdiff_t>(std::ssize(found), maximum));
    for (int i = 0; i < kept; ++i) {
        points[i] = {found[i].x, found[i].y};
    }
    *count = kept;
    return result;
}

KZResult KZ_DeviantPixelCorrection(tagKZMonoImage* image, int count, const tagKZPoint* points) {
    if (image == nullptr || image->data == nullptr || points == nullptr || count <= 0) {
        return KZ_SUCCESS;
    }
    if (image->bitDepth == 8) {
        correct(samples_of<std::uint8_t>(*image), count, points);
    } else {
        correct(samples_of<std::uint16_t>(*image), count, points);
    }
    return KZ_SUCCESS;
}

KZResult KZ_DeviantPixelCorrection(tagKZMonoImage* image, KZDPCAlgorithm algorithm, int* count, tagKZPoint* points,
                                   int maximum) {
    return KZ_DeviantPixelDetection(image, algorithm, count, points, maximum);
}
