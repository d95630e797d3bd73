// Every primitive gives the same bytes at every vector level this machine runs, odd steps included.
//
// The public tests hold the primitives to plain references at the processor's
// own level; here each level's kernels are held to the baseline's over rows
// that end in every vector remainder, with padding (compared too, so a write
// past the region shows) and steps that put two-byte samples off their
// alignment, which the sanitizer build checks.
#include "primkit.h"

#include "cpu_levels.h"
#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using kztest::random_bytes;

// Width counts pixels, except that cbycr doubles it and subtract uses width times height as one
// flat length and ignores the pad.
struct Shape {
    int width;
    int height;
    int pad;  // bytes after each row; odd pads put two-byte rows off alignment
};

// One operation: fills its inputs from the seed, runs, and returns every byte
// it may write (destinations with their padding, or the results).
using Operation = std::function<std::vector<unsigned char>(const Shape&, std::uint32_t)>;

// One row per output channel, with the constant term in the fourth column. The values drive
// results past both ends of the range: for 8-bit input (255, 0, 0) the first row gives 306.5, and
// for (255, 0, 255) the second gives -73.5, so clamping is compared too.
const Ipp32f kTwist[3][4] = {{1.2f, -0.15f, -0.05f, 0.5f}, {-0.1f, 1.3f, -0.2f, 3.0f}, {0.0f, -0.4f, 1.4f, -2.0f}};

template <typename T>
Operation masked_copy() {
    return [](const Shape& s, std::uint32_t seed) {
        // The step is in bytes. Two-byte samples at width 7 and pad 1 give 15, so the second row
        // starts at an odd address.
        const int step = s.width * static_cast<int>(sizeof(T)) + s.pad;
        auto src = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        // The destination starts with random bytes from another seed, so a pixel the mask leaves
        // out can be told from a copied one.
        auto dst = random_bytes(src.size(), seed + 1);
        auto mask = random_bytes(static_cast<std::size_t>(s.width + 3) * s.height, seed + 2);
        for (auto& m : mask) {
            // Clears the 86 byte values that divide by three; plain random bytes would be zero
            // only once in 256. The others keep their varied nonzero values, so a kernel that
            // accepts only 255 or looks at a single bit would differ.
            m = m % 3 == 0 ? 0 : m;
        }
        if constexpr (sizeof(T) == 1) {
            ippiCopy_8u_C1MR(src.data(), step, dst.data(), step, {s.width, s.height}, mask.data(), s.width + 3);
        } else {
            ippiCopy_16s_C1MR(reinterpret_cast<const Ipp16s*>(src.data()), step, reinterpret_cast<Ipp16s*>(dst.data()),
                              step, {s.width, s.height}, mask.data(), s.width + 3);
        }
        return dst;
    };
}

template <typename T>
Operation interleave() {
    return [](const Shape& s, std::uint32_t seed) {
        const int step = s.width * static_cast<int>(sizeof(T)) + s.pad;
        const int dstStep = 3 * s.width * static_cast<int>(sizeof(T)) + s.pad;
        auto planes = random_bytes(3u * step * s.height, seed);
        auto dst = random_bytes(static_cast<std::size_t>(dstStep) * s.height, seed + 1);
        // The three planes lie back to back in one buffer. With two-byte samples, width 7, height
        // 3 and pad 1, a plane takes 45 bytes, so the second one starts at an odd address.
        const std::size_t plane = static_cast<std::size_t>(step) * s.height;
        const T* p[3] = {reinterpret_cast<const T*>(planes.data()), reinterpret_cast<const T*>(planes.data() + plane),
                         reinterpret_cast<const T*>(planes.data() + 2 * plane)};
        // The pointers in p are typed by T, so the other call would not compile for this T; if
        // constexpr discards it.
        if constexpr (sizeof(T) == 1) {
            ippiCopy_8u_P3C3R(p, step, dst.data(), dstStep, {s.width, s.height});
        } else {
            ippiCopy_16s_P3C3R(p, step, reinterpret_cast<Ipp16s*>(dst.data()), dstStep, {s.width, s.height});
        }
        return dst;
    };
}

template <typename T>
Operation twist_interleaved() {
    return [](const Shape& s, std::uint32_t seed) {
        const int step = 3 * s.width * static_cast<int>(sizeof(T)) + s.pad;
        // The image is both input and output. Building it again from the seed on each run keeps
        // one level's result from becoming the next level's input.
        auto img = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        if constexpr (sizeof(T) == 1) {
            ippiColorTwist32f_8u_C3IR(img.data(), step, {s.width, s.height}, kTwist);
        } else {
            ippiColorTwist32f_16u_C3IR(reinterpret_cast<Ipp16u*>(img.data()), step, {s.width, s.height}, kTwist);
        }
        return img;
    };
}

template <typename T>
Operation twist_planar() {
    return [](const Shape& s, std::uint32_t seed) {
        const int step = s.width * static_cast<int>(sizeof(T)) + s.pad;
        auto img = random_bytes(3u * step * s.height, seed);
        const std::size_t plane = static_cast<std::size_t>(step) * s.height;
        // The planes are changed in place, and the whole buffer is returned, so a write into the
        // padding of any plane shows as well.
        T* p[3] = {reinterpret_cast<T*>(img.data()), reinterpret_cast<T*>(img.data() + plane),
                   reinterpret_cast<T*>(img.data() + 2 * plane)};
        if constexpr (sizeof(T) == 1) {
            ippiColorTwist32f_8u_IP3R(p, step, {s.width, s.height}, kTwist);
        } else {
            ippiColorTwist32f_16u_IP3R(p, step, {s.width, s.height}, kTwist);
        }
        return img;
    };
}

// Entry i of the order names the source channel for output channel i, and a channel may repeat. In
// place, a pixel must be read in full before it is written: order 2 2 0 turns (10, 20, 30) into
// (30, 30, 10), and the last value is lost if channel 0 is overwritten first.
Operation swap_channels(int o0, int o1, int o2, bool inPlace) {
    // Captures by value because the returned function outlives this call's parameters.
    return [=](const Shape& s, std::uint32_t seed) {
        const int order[3] = {o0, o1, o2};
        const int step = 3 * s.width + s.pad;
        auto src = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        if (inPlace) {
            ippiSwapChannels_8u_C3IR(src.data(), step, {s.width, s.height}, order);
            return src;
        }
        auto dst = random_bytes(src.size(), seed + 1);
        ippiSwapChannels_8u_C3R(src.data(), step, dst.data(), step, {s.width, s.height}, order);
        return dst;
    };
}

Operation cbycr() {
    return [](const Shape& s, std::uint32_t seed) {
        // Two neighbouring pixels share one pair of chroma samples, so the width is doubled to
        // stay even. Shape width 7 becomes 14 pixels: 28 source bytes and 42 output bytes per row,
        // plus the pad.
        const int width = 2 * s.width;
        const int step = 2 * width + s.pad;
        const int dstStep = 3 * width + s.pad;
        auto src = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        auto dst = random_bytes(static_cast<std::size_t>(dstStep) * s.height, seed + 1);
        ippiCbYCr422ToRGB_8u_C2C3R(src.data(), step, dst.data(), dstStep, {width, s.height});
        return dst;
    };
}

template <typename T, int kChannels>
Operation mean() {
    return [](const Shape& s, std::uint32_t seed) {
        const int step = kChannels * s.width * static_cast<int>(sizeof(T)) + s.pad;
        auto src = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        // Zeroed because the one-channel calls fill only the first entry, while the bytes of all
        // three are compared.
        Ipp64f m[3] = {};
        if constexpr (sizeof(T) == 1 && kChannels == 1) {
            ippiMean_8u_C1R(src.data(), step, {s.width, s.height}, m);
        } else if constexpr (sizeof(T) == 1) {
            ippiMean_8u_C3R(src.data(), step, {s.width, s.height}, m);
        } else if constexpr (kChannels == 1) {
            ippiMean_16s_C1R(reinterpret_cast<const Ipp16s*>(src.data()), step, {s.width, s.height}, m);
        } else {
            ippiMean_16s_C3R(reinterpret_cast<const Ipp16s*>(src.data()), step, {s.width, s.height}, m);
        }
        std::vector<unsigned char> out(sizeof m);
        // Returning the raw bytes of the doubles demands bit-for-bit equal means, with no
        // tolerance for a different rounding or order of summation.
        std::memcpy(out.data(), m, sizeof m);
        return out;
    };
}

template <typename T>
Operation subtract() {
    return [](const Shape& s, std::uint32_t seed) {
        const int len = s.width * s.height;
        auto a = random_bytes(sizeof(T) * len, seed);
        auto b = random_bytes(sizeof(T) * len, seed + 1);
        if constexpr (sizeof(T) == 1) {
            // The second operand is also the destination and receives b minus a, saturated; a
            // scale factor of 0 leaves the result unscaled. Only b is returned, since a is just
            // read.
            ippsSub_8u_ISfs(a.data(), b.data(), len, 0);
        } else {
            // The bytes are copied into typed vectors, so the samples are aligned here, unlike in
            // the image operations.
            std::vector<Ipp16s> x(len), y(len);
            std::memcpy(x.data(), a.data(), a.size());
            std::memcpy(y.data(), b.data(), b.size());
            ippsSub_16s_ISfs(x.data(), y.data(), len, 0);
            std::memcpy(b.data(), y.data(), b.size());
        }
        return b;
    };
}

Operation threshold() {
    return [](const Shape& s, std::uint32_t seed) {
        const int step = 2 * s.width + s.pad;
        auto img = random_bytes(static_cast<std::size_t>(step) * s.height, seed);
        // Samples below 0 become 0 and the others stay: -5 gives 0, 5 stays 5. Random bytes make
        // about half the samples negative, so both outcomes occur.
        ippiThreshold_LT_16s_C1IR(reinterpret_cast<Ipp16s*>(img.data()), step, {s.width, s.height}, 0);
        return img;
    };
}

struct Case {
    const char* name;
    Operation run;
};

TEST(EveryLevel, GivesTheBaselineBytes) {
    const Case kCases[] = {
        {"masked copy 8u", masked_copy<Ipp8u>()},
        {"masked copy 16s", masked_copy<Ipp16s>()},
        {"interleave 8u", interleave<Ipp8u>()},
        {"interleave 16s", interleave<Ipp16s>()},
        {"twist 8u C3", twist_interleaved<Ipp8u>()},
        {"twist 16u C3", twist_interleaved<Ipp16u>()},
        {"twist 8u P3", twist_planar<Ipp8u>()},
        {"twist 16u P3", twist_planar<Ipp16u>()},
        {"swap 2 1 0 in place", swap_channels(2, 1, 0, true)},
        {"swap 1 2 0", swap_channels(1, 2, 0, false)},
        {"swap 0 0 2 in place", swap_channels(0, 0, 2, true)},
        {"swap 1 0 2 in place", swap_channels(1, 0, 2, true)},
        {"swap 2 2 0 in place", swap_channels(2, 2, 0, true)},
        {"swap 1 1 1", swap_channels(1, 1, 1, false)},
        {"CbYCr", cbycr()},
        {"mean 8u C1", mean<Ipp8u, 1>()},
        {"mean 8u C3", mean<Ipp8u, 3>()},
        {"mean 16s C1", mean<Ipp16s, 1>()},
        {"mean 16s C3", mean<Ipp16s, 3>()},
        {"subtract 8u", subtract<Ipp8u>()},
        {"subtract 16s", subtract<Ipp16s>()},
        {"threshold 16s", threshold()},
    };
    // Widths sit on and next to 32 and 64, and width 1 leaves a single pixel per row. Each shape
    // has at least two rows, so the step is used in the image operations.
    const Shape kShapes[] = {{1, 3, 0},  {7, 3, 1},  {21, 2, 3}, {32, 2, 0},  {33, 3, 1}, {34, 2, 2},
                             {63, 3, 0}, {64, 2, 1}, {65, 3, 4}, {130, 2, 5}, {200, 3, 0}};
    const std::vector<kz::CpuLevel> levels = kztest::cpu_levels();
    std::uint32_t seed = 1;
    for (const Case& c : kCases) {
        for (const Shape& s : kShapes) {
            // A new seed for each pair of operation and shape, shared by the baseline and every
            // level so that they work on identical input.
            ++seed;
            std::vector<unsigned char> baseline;
            {
                const kztest::ScopedCpuLevel cap(kz::CpuLevel::kBaseline);
                baseline = c.run(s, seed);
            }
            for (kz::CpuLevel level : levels) {
                const kztest::ScopedCpuLevel cap(level);
                // The first difference ends the whole test, so later levels, shapes and operations
                // are not run after a failure.
                ASSERT_EQ(c.run(s, seed), baseline)
                    << c.name << " at " << kztest::level_name(level) << ", width " << s.width << ", pad " << s.pad;
            }
        }
    }
}

}  // namespace
