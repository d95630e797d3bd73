// Applying white-balance gains at every vector level: every sample value against the plain rule.
//
// The kernels reach the rule (the integer part of the exact product,
// clamped) in narrower arithmetic: one-byte samples in sixteen-bit fixed
// point, two-byte samples in single precision with a corrected floor. Each
// case gives every channel every sample value, so a gain whose fixed-point
// form or correction were wrong for a single value fails here; the gains
// take each form of the arithmetic, and the shapes every row remainder,
// padded and odd pitches included.
#include "kzcolor.h"

#include "colour_reference.h"
#include "cpu_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Shape {
    int width;
    int height;
    int pad;  // bytes after each row; an odd pad gives two-byte rows an odd pitch
};

// Pixels in bytes, planes back to back when planar, rows pitch bytes long.
// Rows of two-byte samples lie 2 * (pitch / 2) bytes apart, as the library
// addresses them.
struct Frame {
    int depth;
    bool planar;
    Shape shape;
    int pitch;
    std::vector<unsigned char> bytes;

    Frame(int bitDepth, bool isPlanar, const Shape& s)
        : depth(bitDepth),
          planar(isPlanar),
          shape(s),
          pitch((isPlanar ? 1 : 3) * s.width * sample_size() + s.pad),
          bytes(static_cast<std::size_t>(planes()) * s.height * pitch, 0xA5) {}

    int sample_size() const { return depth == 8 ? 1 : 2; }
    int planes() const { return planar ? 3 : 1; }
    int row_samples() const { return (planar ? 1 : 3) * shape.width; }
    std::size_t offset(int plane, int row, int i) const {
        const int step = depth == 8 ? pitch : 2 * (pitch / 2);
        return (static_cast<std::size_t>(plane) * shape.height * pitch) + static_cast<std::size_t>(row) * step +
               static_cast<std::size_t>(i) * sample_size();
    }
    int channel(int plane, int i) const { return planar ? plane : i % 3; }
    int column(int i) const { return planar ? i : i / 3; }

    unsigned load(int plane, int row, int i) const {
        if (depth == 8) {
            return bytes[offset(plane, row, i)];
        }
        std::uint16_t v;
        std::memcpy(&v, &bytes[offset(plane, row, i)], sizeof v);
        return v;
    }
    void store(int plane, int row, int i, unsigned v) {
        if (depth == 8) {
            bytes[offset(plane, row, i)] = static_cast<unsigned char>(v);
            return;
        }
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(&bytes[offset(plane, row, i)], &w, sizeof w);
    }
    template <typename Visit>
    void for_each_sample(Visit visit) const {
        for (int plane = 0; plane < planes(); ++plane) {
            for (int row = 0; row < shape.height; ++row) {
                for (int i = 0; i < row_samples(); ++i) {
                    visit(plane, row, i);
                }
            }
        }
    }

    tagKZColorImage record() {
        const std::size_t plane = static_cast<std::size_t>(shape.height) * pitch;
        tagKZColorImage rec = {shape.width, shape.height, pitch, depth == 8 ? 8 : 12, {}, planar ? 1 : 0};
        for (int k = 0; k < planes(); ++k) {
            rec.planes[k] = bytes.data() + k * plane;
        }
        return rec;
    }
};

// Channel c of pixel n (counted over the whole image) holds n + 37 c, wrapped
// to the sample range: with as many pixels as sample values, every channel
// holds every value.
Frame every_value_frame(int depth, bool planar, const Shape& s) {
    Frame f(depth, planar, s);
    const unsigned mask = depth == 8 ? 0xFFu : 0xFFFFu;
    const Frame& view = f;
    view.for_each_sample([&](int plane, int row, int i) {
        const unsigned pixel = static_cast<unsigned>(row * s.width + f.column(i));
        f.store(plane, row, i, (pixel + 37u * static_cast<unsigned>(f.channel(plane, i))) & mask);
    });
    return f;
}

// Applies the gains at one level and compares every byte, padding included,
// with the plain rule; a failure names the first wrong sample.
void expect_rule(const Frame& input, const float gains[3], kz::CpuLevel level, const std::string& what) {
    Frame want = input;
    input.for_each_sample([&](int plane, int row, int i) {
        const float g = gains[input.channel(plane, i)];
        const unsigned v = input.load(plane, row, i);
        want.store(plane, row, i,
                   input.depth == 8 ? kztest::colour_reference::gained(static_cast<std::uint8_t>(v), g)
                                    : kztest::colour_reference::gained(static_cast<std::uint16_t>(v), g));
    });
    Frame got = input;
    tagKZColorImage rec = got.record();
    {
        const kztest::ScopedCpuLevel cap(level);
        ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&rec, gains), KZ_SUCCESS);
    }
    if (got.bytes == want.bytes) {
        return;
    }
    bool named = false;
    input.for_each_sample([&](int plane, int row, int i) {
        if (named || got.load(plane, row, i) == want.load(plane, row, i)) {
            return;
        }
        named = true;
        ADD_FAILURE() << what << " at " << kztest::level_name(level) << ", " << input.depth << "-bit "
                      << (input.planar ? "planar" : "interleaved") << " " << input.shape.width << " x "
                      << input.shape.height << " pad " << input.shape.pad << ": row " << row << ", column "
                      << input.column(i) << ", channel " << input.channel(plane, i) << ": " << input.load(plane, row, i)
                      << " x " << gains[input.channel(plane, i)] << " gave " << got.load(plane, row, i) << ", want "
                      << want.load(plane, row, i);
    });
    if (!named) {
        ADD_FAILURE() << what << " at " << kztest::level_name(level) << ": a padding byte was written";
    }
}

// Shapes that hold every value: 8-bit rows of 331 pixels end in a part
// vector at every level, 16-bit frames of 4099 x 17 pixels with an odd pitch.
const Shape kEveryByte = {331, 3, 5};
const Shape kEveryWord = {4099, 17, 3};

struct GainCase {
    const char* name;
    float gains[3];
};

// Where the one-byte fixed point rounds the gain up and where down (just
// below an integer, or just below a fraction of small denominator), gains
// that saturate every nonzero sample, gains whose two-byte products can pass
// 2^31 and so clamp before the truncation, and those with no positive
// product.
const GainCase kGainCases[] = {
    {"unit", {1.0f, 1.0f, 1.0f}},
    {"short binary fractions", {1.25f, 0.5f, 3.75f}},
    {"decimal gains", {1.25f, 1.0f, 1.6f}},
    {"measured gains", {1.3712921f, 2.0794415f, 1.0472976f}},
    {"below one", {0.61803399f, 0.999f, 0.1f}},
    {"just below powers of two", {0x1.fffffep0f, 0x1.fffffep-1f, 0x1.fffffep7f}},
    {"just above powers of two", {0x1.000002p1f, 0x1.000002p0f, 0x1.000002p-1f}},
    {"beside fractions of small denominators",
     {std::nextafter(3.0f / 7.0f, 0.0f), std::nextafter(7.0f / 3.0f, kInf), 255.0f / 254.0f}},
    {"tiny", {1.0e-30f, std::numeric_limits<float>::denorm_min(), 0x1p-16f}},
    {"zero", {0.0f, -0.0f, 0.0f}},
    {"large", {128.5f, 254.99998f, 255.0f}},
    {"beyond the byte range", {256.0f, 300.0f, 1.0e6f}},
    {"around 2^15", {32767.998f, 32768.0f, 65535.0f}},
    {"beyond 2^31 products", {1.0e9f, 70000.0f, 3.0e38f}},
    {"negative", {-1.0f, -0.5f, -300.0f}},
    {"not numbers and infinities", {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf}},
};

TEST(ApplyGainsAtEveryLevel, EverySampleValueFollowsTheRule) {
    for (const GainCase& c : kGainCases) {
        for (bool planar : {false, true}) {
            const Frame bytes = every_value_frame(8, planar, kEveryByte);
            const Frame words = every_value_frame(16, planar, kEveryWord);
            for (kz::CpuLevel level : kztest::cpu_levels()) {
                expect_rule(bytes, c.gains, level, c.name);
                expect_rule(words, c.gains, level, c.name);
            }
        }
    }
}

// Random gains: log-uniform over 2^-8 .. 2^9, so that most are neither short
// binary fractions nor near one.
TEST(ApplyGainsAtEveryLevel, RandomGainsFollowTheRule) {
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> exponent(-8.0f, 9.0f);
    const Frame bytes[2] = {every_value_frame(8, false, kEveryByte), every_value_frame(8, true, kEveryByte)};
    const Frame words[2] = {every_value_frame(16, false, kEveryWord), every_value_frame(16, true, kEveryWord)};
    for (int n = 0; n < 300; ++n) {
        const float gains[3] = {std::exp2(exponent(rng)), std::exp2(exponent(rng)), std::exp2(exponent(rng))};
        const std::string name = "random gains " + std::to_string(n);
        for (kz::CpuLevel level : kztest::cpu_levels()) {
            expect_rule(bytes[n % 2], gains, level, name);
            if (n % 25 == 0) {
                expect_rule(words[n / 25 % 2], gains, level, name);
            }
        }
    }
}

// Rows of every length around the vectors' (32 and 64 bytes, in groups of
// three) with and without padding, odd pitches included.
TEST(ApplyGainsAtEveryLevel, EveryRowRemainderFollowsTheRule) {
    const Shape kShapes[] = {{1, 3, 0},  {2, 2, 1},  {5, 2, 0},  {10, 2, 3}, {11, 3, 0}, {16, 2, 1},
                             {21, 2, 2}, {31, 2, 0}, {32, 3, 1}, {33, 2, 0}, {43, 2, 5}, {64, 2, 0},
                             {65, 2, 1}, {96, 2, 0}, {97, 3, 7}, {129, 2, 1}};
    const float gains[3] = {1.3712921f, 0x1.fffffep0f, 0.61803399f};
    for (const Shape& s : kShapes) {
        for (bool planar : {false, true}) {
            for (int depth : {8, 16}) {
                const Frame f = every_value_frame(depth, planar, s);
                for (kz::CpuLevel level : kztest::cpu_levels()) {
                    expect_rule(f, gains, level, "width " + std::to_string(s.width));
                }
            }
        }
    }
}

}  // namespace
