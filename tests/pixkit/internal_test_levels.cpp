// Every dispatched pixkit kernel gives the same bytes at every vector level this machine runs.
//
// The public tests hold the operations to plain references at the
// processor's own level; here each level is held to the baseline over rows
// that end in every vector remainder, padded rows (compared too) and, for
// two-byte samples, odd pitches, which the sanitizer build checks for
// misaligned access. The primitives underneath stay at the processor's level.
#include "kzbayer.h"
#include "kzblackreference.h"
#include "kzcolor.h"
#include "kzdeviant.h"

#include "cpu_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Wraps each operation in a function that takes a shape and a seed, builds its own input from them
// and returns the resulting bytes. The test runs that function once capped at the baseline and
// again at each level the machine has, and asks for identical bytes. Because the input is rebuilt
// from the seed inside the call, in-place operations cannot pass their output on to the next run.
// Image results are returned with their padding, so stray writes there count as differences.
struct Shape {
    int width;
    int height;
    int pad;  // bytes after each row
};

// Fills the bytes in pairs, low byte first, and masks the pair: 0x0FFF gives 12-bit samples, but
// with one-byte samples it holds every second byte to 0..15. An odd final byte has no pair and is
// not masked.
std::vector<unsigned char> random_bytes(std::size_t n, std::uint32_t seed, unsigned mask16 = 0xFFFF) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const unsigned v = rng() & mask16;
        bytes[i] = static_cast<unsigned char>(v);
        bytes[i + 1] = static_cast<unsigned char>(v >> 8);
    }
    if (n % 2 != 0) {
        bytes[n - 1] = static_cast<unsigned char>(rng());
    }
    return bytes;
}

// A colour record over bytes; planar images hold three planes back to back.
tagKZColorImage colour_record(std::vector<unsigned char>& bytes, const Shape& s, int depth, bool planar) {
    const int sample = depth == 8 ? 1 : 2;
    tagKZColorImage rec{};
    rec.width = s.width;
    rec.height = s.height;
    // The pad counts bytes, so a two-byte row can get an odd pitch: width 13, interleaved, pad 1
    // gives 3 * 13 * 2 + 1 = 79.
    rec.pitch = (planar ? 1 : 3) * s.width * sample + s.pad;
    rec.bitDepth = depth;
    rec.planar = planar ? 1 : 0;
    const std::size_t plane = static_cast<std::size_t>(rec.pitch) * s.height;
    // The resize comes before the pointers are taken, since it can move the storage. A caller that
    // then replaces the contents must set the pointers again.
    bytes.resize(planar ? 3 * plane : plane);
    rec.planes[0] = bytes.data();
    rec.planes[1] = planar ? bytes.data() + plane : nullptr;
    rec.planes[2] = planar ? bytes.data() + 2 * plane : nullptr;
    return rec;
}

using Operation = std::function<std::vector<unsigned char>(const Shape&, std::uint32_t)>;

struct Coefficients {
    float matrix[9];
    float rgb[3];
    float gain;
    int offset;
    float wb[3];
};

// Sets that take each form of the two-byte sweep: fused, unbounded lower
// bound (negative offset), exact (a negative gain and a NaN).
const Coefficients kCoefficients[] = {
    {{1.2f, -0.15f, -0.05f, -0.1f, 1.3f, -0.2f, 0, -0.4f, 1.4f}, {1.1f, 1, 1.4f}, 1.05f, 2, {1.25f, 1, 1.6f}},
    {{0.9f, 0.1f, 0, 0.2f, 0.7f, 0.1f, 0, 0, 1}, {1, 1, 1}, 0.999f, -7, {1.5f, 1, 2.2f}},
    {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1.0f, 1, std::numeric_limits<float>::quiet_NaN()}, 1.0f, 0, {1, 1, 1}},
};

Operation colour_processing(int depth, const Coefficients& c) {
    // c is captured by reference, so it must outlive the returned function; the test passes
    // elements of the static table kCoefficients.
    return [depth, &c](const Shape& s, std::uint32_t seed) {
        std::vector<unsigned char> bytes;
        tagKZColorImage rec = colour_record(bytes, s, depth, false);
        bytes = random_bytes(bytes.size(), seed, depth == 8 ? 0xFFFF : 0x0FFF);
        // Assigning the random vector can give bytes another buffer, so the pointer in the record
        // is renewed before the call.
        rec.planes[0] = bytes.data();
        float wb[3] = {c.wb[0], c.wb[1], c.wb[2]};
        KZ_ColorProcessing(&rec, nullptr, c.matrix, c.rgb, c.gain, c.offset, wb, KZ_WB_NONE);
        return bytes;
    };
}

// The first gains take the shortcut forms where a level has them; the
// second (a gain just below 2) cannot.
const float kGains[2][3] = {{1.25f, 1.0f, 1.6f}, {1.37f, 0x1.fffffep0f, 0.61f}};

Operation apply_gains(int depth, bool planar, const float (&gains)[3]) {
    return [depth, planar, &gains](const Shape& s, std::uint32_t seed) {
        std::vector<unsigned char> bytes;
        tagKZColorImage rec = colour_record(bytes, s, depth, planar);
        bytes = random_bytes(bytes.size(), seed);
        // A second colour_record call renews all the plane pointers; the size is unchanged, so its
        // resize keeps the random contents.
        rec = colour_record(bytes, s, depth, planar);
        KZ_ApplyWhiteBalanceGains(&rec, gains);
        return bytes;
    };
}

Operation mid_range(int depth, bool planar) {
    return [depth, planar](const Shape& s, std::uint32_t seed) {
        std::vector<unsigned char> bytes;
        tagKZColorImage rec = colour_record(bytes, s, depth, planar);
        bytes = random_bytes(bytes.size(), seed, depth == 8 ? 0xFFFF : 0x0FFF);
        rec = colour_record(bytes, s, depth, planar);
        float gains[3] = {};
        KZ_CalculateAutoWhiteBalance(&rec, gains, KZ_WB_MID_RANGE);
        // The result here is the three gains and not the image; copied out as raw bytes, they are
        // compared bit for bit.
        std::vector<unsigned char> out(sizeof gains);
        std::memcpy(out.data(), gains, sizeof gains);
        return out;
    };
}

Operation demosaic(int depth, int phase, KZBayerInterpAlgorithm method) {
    return [=](const Shape& s, std::uint32_t seed) {
        const int sample = depth == 8 ? 1 : 2;
        const int pitch = s.width * sample + s.pad;
        std::vector<unsigned char> raw = random_bytes(static_cast<std::size_t>(pitch) * s.height, seed, 0x0FFF);
        tagKZMonoImage in = {s.width, s.height, pitch, depth, raw.data()};
        std::vector<unsigned char> bytes;
        tagKZColorImage out = colour_record(bytes, s, depth, true);
        // The destination starts with random bytes from another seed, so border or padding bytes
        // that a level writes and the baseline does not show up as differences.
        bytes = random_bytes(bytes.size(), seed + 1);
        out = colour_record(bytes, s, depth, true);
        KZ_BayerToRGBP3(&in, &out, static_cast<KZBayerPhase>(phase), method);
        return bytes;
    };
}

Operation black_reference(int depth) {
    return [depth](const Shape& s, std::uint32_t seed) {
        const int sample = depth == 8 ? 1 : 2;
        // For two-byte samples the pad is rounded down to even, 3 to 2 and 1 to 0, which keeps
        // these pitches even.
        const int pitch = s.width * sample + (depth == 8 ? s.pad : 2 * (s.pad / 2));
        std::vector<unsigned char> image = random_bytes(static_cast<std::size_t>(pitch) * s.height, seed, 0x0FFF);
        // A reference sample reaches at most 255 while the image is random from 0 upwards, so
        // differences below zero can occur.
        std::vector<unsigned char> dark = random_bytes(image.size(), seed + 1, 0x00FF);
        tagKZMonoImage img = {s.width, s.height, pitch, depth, image.data()};
        tagKZMonoImage ref = {s.width, s.height, pitch, depth, dark.data()};
        KZ_SubtractBlackReference(&img, &ref);
        return image;
    };
}

Operation deviantPixels(int depth) {
    return [depth](const Shape& s, std::uint32_t seed) {
        const int sample = depth == 8 ? 1 : 2;
        const int pitch = s.width * sample;
        std::vector<unsigned char> image = random_bytes(static_cast<std::size_t>(pitch) * s.height, seed, 0x003F);
        std::mt19937 rng(seed);
        // One pixel in fifty is raised to 240 over a background of at most 63: 200 x 5 gives 20,
        // well under the 100 points provided, and 5 x 5 gives none. Positions may repeat.
        for (int i = 0; i < s.width * s.height / 50; ++i) {
            const std::size_t at = static_cast<std::size_t>(rng() % (s.width * s.height)) * sample;
            image[at] = 0xF0;
        }
        tagKZMonoImage img = {s.width, s.height, pitch, depth, image.data()};
        std::vector<tagKZPoint> points(100);
        int count = 0;
        KZ_DeviantPixelDetection(&img, KZ_DPC_ALGO_1, &count, points.data(), 100);
        std::vector<unsigned char> out = image;
        // The count is appended so that levels that agree on the image but not on the number found
        // still differ.
        out.push_back(static_cast<unsigned char>(count));
        return out;
    };
}

struct Case {
    std::string name;
    Operation run;
};

// For each depth there are 3 colour cases, 6 of gains and mid-range, 8 demosaics, and one each for
// the black reference and the deviant pixels. That makes 19, so 38 in all, each run over seven
// shapes.
TEST(EveryLevel, GivesTheBaselineBytes) {
    std::vector<Case> cases;
    for (int depth : {8, 12}) {
        const std::string d = depth == 8 ? " 8u" : " 16u";
        for (const Coefficients& c : kCoefficients) {
            cases.push_back({"colour processing" + d, colour_processing(depth, c)});
        }
        for (bool planar : {false, true}) {
            for (const auto& gains : kGains) {
                cases.push_back(
                    {std::string("gains") + d + (planar ? " planar" : ""), apply_gains(depth, planar, gains)});
            }
            cases.push_back({std::string("mid-range") + d + (planar ? " planar" : ""), mid_range(depth, planar)});
        }
        for (int phase = 0; phase < 4; ++phase) {
            cases.push_back({"bilinear" + d, demosaic(depth, phase, KZ_BAYER_BILINEAR)});
            cases.push_back({"replication" + d, demosaic(depth, phase, KZ_BAYER_REPLICATION)});
        }
        cases.push_back({"black reference" + d, black_reference(depth)});
        cases.push_back({"deviant pixels" + d, deviantPixels(depth)});
    }
    const Shape kShapes[] = {{5, 5, 0}, {13, 6, 1}, {33, 5, 3}, {64, 6, 0}, {65, 7, 1}, {97, 6, 5}, {200, 5, 0}};
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        for (const Shape& s : kShapes) {
            // Each case and shape gets new pixels, but the baseline and the levels share the seed,
            // as only equal input makes their bytes comparable.
            ++seed;
            std::vector<unsigned char> baseline;
            {
                // The inner block ends this cap before the levels are tried, so the baseline limit
                // is not still in force there.
                const kztest::ScopedCpuLevel cap(kz::CpuLevel::kBaseline);
                baseline = c.run(s, seed);
            }
            for (kz::CpuLevel level : kztest::cpu_levels()) {
                const kztest::ScopedCpuLevel cap(level);
                ASSERT_EQ(c.run(s, seed), baseline)
                    << c.name << " at " << kztest::level_name(level) << ", width " << s.width << ", pad " << s.pad;
            }
        }
    }
}

}  // namespace
