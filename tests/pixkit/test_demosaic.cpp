// Tests of KZ_BayerToRGBP3: the layout check, the worked cases and random frames against a plain reference.
#include "kzbayer.h"

#include "bayer_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using kztest::bayer_reference::Plane;
using kztest::bayer_reference::Planes;

constexpr KZBayerInterpAlgorithm kReplication = KZ_BAYER_REPLICATION;
constexpr KZBayerInterpAlgorithm kBilinear = KZ_BAYER_BILINEAR;

KZBayerPhase phase_of(int phase) { return static_cast<KZBayerPhase>(phase); }

// Two-byte frames are declared 12 bits deep in the full-range test too, where samples go up to
// 65535.
template <typename T>
int depth_of() {
    return sizeof(T) == 1 ? 8 : 12;
}

// A raw frame in a buffer of exactly height x pitch bytes, so that a read past
// the last row is caught by the address sanitizer. padBytes may make the
// pitch of two-byte samples odd.
template <typename T>
struct RawFrame {
    std::vector<std::uint8_t> bytes;
    tagKZMonoImage rec{};

    explicit RawFrame(const Plane<T>& frame, int padBytes = 0) {
        const int pitch = frame.width * static_cast<int>(sizeof(T)) + padBytes;
        bytes.assign(static_cast<std::size_t>(pitch) * frame.height, 0x5A);
        for (int y = 0; y < frame.height; ++y) {
            // Copied as bytes because an odd pitch puts every second two-byte row at an odd
            // offset: width 5 with 1 byte of padding gives a pitch of 11.
            std::memcpy(bytes.data() + static_cast<std::size_t>(y) * pitch, &frame.samples[y * frame.width],
                        frame.width * sizeof(T));
        }
        // The record points into this object's own buffer, so it is filled after the buffer has
        // its final size. A copied RawFrame would still point at the first one's bytes.
        rec = {frame.width, frame.height, pitch, depth_of<T>(), bytes.data()};
    }
};

// A planar destination in one block, every byte (row padding included) set to
// the sentinel's byte first, so that samples a call must not write can be
// checked. The sentinel repeats one byte, so that a sample read anywhere in
// untouched memory is the sentinel.
template <typename T>
struct Destination {
    int width;
    // Rows per plane with the spare rows counted in. The record carries this same height, so a
    // destination can be taller than the raw frame.
    int height;
    int pitch;  // bytes per row
    std::uint8_t sentinelByte;
    // Members are initialised in the order of declaration, and the size and fill of this buffer
    // need height, pitch and sentinelByte, so it must stay after them.
    std::vector<std::uint8_t> bytes;
    tagKZColorImage rec{};

    // A 4 x 4 two-byte destination with 2 padding bytes and 1 spare row has a pitch of 10, 5 rows
    // and 50 bytes per plane. The buffer is 152 bytes: three planes and one sample more, which
    // lets matches catch a write just past the last plane.
    Destination(int w, int h, T sentinel, int padBytes = 0, int extraRows = 0)
        : width(w),
          height(h + extraRows),
          pitch(w * static_cast<int>(sizeof(T)) + padBytes),
          sentinelByte(static_cast<std::uint8_t>(sentinel)),
          bytes(static_cast<std::size_t>(3) * height * pitch + sizeof(T), sentinelByte) {
        std::uint8_t* base = bytes.data();
        const std::size_t plane = static_cast<std::size_t>(height) * pitch;
        rec = {w, height, pitch, depth_of<T>(), {base, base + plane, base + 2 * plane}, 1};
    }

    const std::uint8_t* byte_at(int k, int row) const {
        return bytes.data() + (static_cast<std::size_t>(k) * height + row) * pitch;
    }

    // Copies the bytes out, since an odd pitch can leave a two-byte sample unaligned, where
    // reading it through a pointer to T is undefined.
    T at(int k, int row, int column) const {
        T v;
        std::memcpy(&v, byte_at(k, row) + column * sizeof(T), sizeof v);
        return v;
    }
};

// Draws unsigned values and narrows them, because uniform_int_distribution is not defined for
// one-byte types.
template <typename T>
Plane<T> random_frame(std::mt19937& rng, int w, int h, unsigned maxValue) {
    Plane<T> frame(w, h, 0);
    std::uniform_int_distribution<unsigned> value(0, maxValue);
    for (T& s : frame.samples) {
        s = static_cast<T>(value(rng));
    }
    return frame;
}

// Every byte of the destination, padding and spare rows included: the three
// planes must match expected, everything else must still hold the sentinel.
template <typename T>
::testing::AssertionResult matches(const Destination<T>& dst, const Planes<T>& expected, T sentinel) {
    const Plane<T>* planes[3] = {&expected.red, &expected.green, &expected.blue};
    static const char* const kNames[3] = {"red", "green", "blue"};
    for (int k = 0; k < 3; ++k) {
        for (int row = 0; row < dst.height; ++row) {
            for (int column = 0; column < dst.width; ++column) {
                // Rows past the end of the expected plane are the spare ones, which the call must
                // leave at the sentinel.
                const bool inFrame = row < planes[k]->height;
                const unsigned want = inFrame ? planes[k]->at(row, column) : sentinel;
                const unsigned got = dst.at(k, row, column);
                if (got != want) {
                    return ::testing::AssertionFailure() << kNames[k] << " plane at row " << row << ", column "
                                                         << column << ": got " << got << ", want " << want;
                }
            }
            // Padding is checked byte by byte because it need not be a whole number of two-byte
            // samples.
            for (int i = dst.width * static_cast<int>(sizeof(T)); i < dst.pitch; ++i) {
                if (dst.byte_at(k, row)[i] != dst.sentinelByte) {
                    return ::testing::AssertionFailure()
                           << kNames[k] << " plane, row " << row << ": padding byte " << i << " was written";
                }
            }
        }
    }
    for (std::size_t i = dst.bytes.size() - sizeof(T); i < dst.bytes.size(); ++i) {
        if (dst.bytes[i] != dst.sentinelByte) {
            return ::testing::AssertionFailure() << "byte after the last plane was written";
        }
    }
    return ::testing::AssertionSuccess();
}

// Filled with the sentinel, this is the expectation for a call that writes nothing. It is also the
// starting point for the reference, so that pixels the reference skips still read as the sentinel.
template <typename T>
Planes<T> filled_planes(int w, int h, T value) {
    return {Plane<T>(w, h, value), Plane<T>(w, h, value), Plane<T>(w, h, value)};
}

TEST(BayerToRGBP3, RejectsADestinationThatIsNotPlanarAndLeavesItUntouched) {
    const Plane<std::uint8_t> frame(4, 4, 9);
    RawFrame<std::uint8_t> raw(frame);
    for (int planar : {0, 2, -1}) {
        for (KZBayerInterpAlgorithm interp : {kReplication, kBilinear}) {
            Destination<std::uint8_t> dst(4, 4, 0xEE);
            // The memory is still laid out as three planes and only the flag changes, so the
            // refusal must rest on the flag. The values 2 and -1 show that being nonzero is not
            // enough.
            dst.rec.planar = planar;
            EXPECT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(0), interp), KZ_ERR_LAYOUT) << planar;
            EXPECT_TRUE(matches(dst, filled_planes<std::uint8_t>(4, 4, 0xEE), std::uint8_t{0xEE}));
        }
    }
}

TEST(BayerToRGBP3, PhaseOutsideTheFourCellOrdersWritesNothing) {
    const Plane<std::uint16_t> frame(6, 6, 100);
    RawFrame<std::uint16_t> raw(frame);
    for (int phase : {-1, 4, 100}) {
        for (KZBayerInterpAlgorithm interp : {kReplication, kBilinear}) {
            Destination<std::uint16_t> dst(6, 6, 0xBEBE);
            EXPECT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(phase), interp), KZ_NOT_SUPPORTED);
            EXPECT_TRUE(matches(dst, filled_planes<std::uint16_t>(6, 6, 0xBEBE), std::uint16_t{0xBEBE}));
        }
    }
}

TEST(BayerToRGBP3, NullRecordsOrPixelsFailWithoutWriting) {
    const Plane<std::uint8_t> frame(4, 4, 9);
    RawFrame<std::uint8_t> raw(frame);
    Destination<std::uint8_t> dst(4, 4, 0xEE);
    EXPECT_EQ(KZ_BayerToRGBP3(nullptr, &dst.rec, phase_of(0), kBilinear), KZ_FAILURE);
    EXPECT_EQ(KZ_BayerToRGBP3(&raw.rec, nullptr, phase_of(0), kBilinear), KZ_FAILURE);
    tagKZMonoImage noPixels = raw.rec;
    noPixels.data = nullptr;
    EXPECT_EQ(KZ_BayerToRGBP3(&noPixels, &dst.rec, phase_of(0), kReplication), KZ_FAILURE);
    // Red and green still point into dst, so the final check would notice planes written before
    // the missing blue one was found.
    tagKZColorImage noBlue = dst.rec;
    noBlue.planes[2] = nullptr;
    EXPECT_EQ(KZ_BayerToRGBP3(&raw.rec, &noBlue, phase_of(0), kReplication), KZ_FAILURE);
    EXPECT_TRUE(matches(dst, filled_planes<std::uint8_t>(4, 4, 0xEE), std::uint8_t{0xEE}));
}

TEST(BayerToRGBP3, ReplicationGivesEveryCellItsOwnSites) {
    // Phase 0 cells: blue at (0, 0), top green at (0, 1), bottom green at
    // (1, 0), red at (1, 1). Sample value = 10 * row + column.
    Plane<std::uint8_t> frame(4, 4, 0);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            frame.at(row, column) = static_cast<std::uint8_t>(10 * row + column);
        }
    }
    RawFrame<std::uint8_t> raw(frame);
    Destination<std::uint8_t> dst(4, 4, 0xEE);
    ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(0), kReplication), KZ_SUCCESS);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Clearing the lowest bit finds the cell's top left corner. Pixel (2, 3) lies in the
            // cell at (2, 2): red comes from (3, 3) as 33, blue from (2, 2) as 22 and green from
            // (2, 3) as 23.
            const int cellRow = row & ~1;
            const int cellColumn = column & ~1;
            SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
            EXPECT_EQ(dst.at(0, row, column), 10 * (cellRow + 1) + cellColumn + 1);
            EXPECT_EQ(dst.at(2, row, column), 10 * cellRow + cellColumn);
            // The two greens of a cell are not averaged: the upper row takes the top one, the
            // lower row the bottom one.
            const int greenRow = row % 2 == 0 ? cellRow : cellRow + 1;
            const int greenColumn = row % 2 == 0 ? cellColumn + 1 : cellColumn;
            EXPECT_EQ(dst.at(1, row, column), 10 * greenRow + greenColumn);
        }
    }
}

TEST(BayerToRGBP3, BilinearTakesEachKindOfSiteFromItsOwnNeighbours) {
    // Phase 0 places the four kinds of site in the 2 x 2 region of a 4 x 4
    // frame. The samples are uneven, so that swapping N + S with E + W, or a
    // red output with a blue one, changes the result; the outputs are worked
    // out by hand.
    static const std::uint8_t kSamples[4][4] = {{3, 7, 11, 19}, {23, 29, 31, 37}, {41, 43, 47, 53}, {59, 61, 67, 71}};
    Plane<std::uint8_t> frame(4, 4, 0);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            frame.at(row, column) = kSamples[row][column];
        }
    }
    RawFrame<std::uint8_t> raw(frame);
    Destination<std::uint8_t> dst(4, 4, 0xEE);
    ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(0), kBilinear), KZ_SUCCESS);
    // Each division drops its fraction before the next step. At (1, 2) the diagonals sum to 7 + 19
    // + 43 + 53 = 122, which gives 30, and (30 + 31) / 2 gives 30 again. At (1, 1) they sum to
    // 102, which gives 25.
    struct Case {
        int row;
        int column;
        unsigned rgb[3];
    } const kCases[] = {
        {1, 1, {29, 26, 25}},  // red: C, (NS + EW) / 4, (D1 + D2) / 4
        {1, 2, {33, 30, 29}},  // green in a red row: EW / 2, ((D1 + D2) / 4 + C) / 2, NS / 2
        {2, 1, {45, 44, 44}},  // green in a blue row: NS / 2, ((D1 + D2) / 4 + C) / 2, EW / 2
        {2, 2, {49, 48, 47}},  // blue: (D1 + D2) / 4, (NS + EW) / 4, C
    };
    for (const Case& c : kCases) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dst.at(k, c.row, c.column), c.rgb[k])
                << "plane " << k << " at row " << c.row << ", column " << c.column;
        }
    }
}

TEST(BayerToRGBP3, ReplicationLeavesAnOddLastColumnOrRowAlone) {
    struct Case {
        int width;
        int height;
    } const kCases[] = {{5, 4}, {4, 5}};
    std::mt19937 rng(5);
    for (const Case& c : kCases) {
        // Samples stop at 254 and replication only copies them, so 0xFF in the output can only be
        // the sentinel.
        const Plane<std::uint8_t> frame = random_frame<std::uint8_t>(rng, c.width, c.height, 254);
        RawFrame<std::uint8_t> raw(frame);
        Destination<std::uint8_t> dst(c.width, c.height, 0xFF);
        ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(0), kReplication), KZ_SUCCESS);
        for (int k = 0; k < 3; ++k) {
            for (int row = 0; row < c.height; ++row) {
                for (int column = 0; column < c.width; ++column) {
                    // The frame 5 wide has no row 4 and the one 5 high has no column 4, so one
                    // condition covers both cases.
                    const bool kept = row == 4 || column == 4;
                    EXPECT_EQ(dst.at(k, row, column) == 0xFF, kept)
                        << c.width << " x " << c.height << ", plane " << k << " (" << row << ", " << column << ")";
                }
            }
        }
    }
}

TEST(BayerToRGBP3, BilinearWritesOnlyPixelsWithAllEightNeighbours) {
    // Phase 2 starts on the red site (2, 2): a 6 x 6 frame gets rows and
    // columns 2 to 4, a 3 x 3 frame nothing.
    std::mt19937 rng(6);
    // For the 3 x 3 frame first is greater than last, an empty range, so no pixel counts as
    // inside.
    struct Case {
        int size;
        int first;
        int last;
    } const kCases[] = {{6, 2, 4}, {3, 3, 2}};
    for (const Case& c : kCases) {
        const Plane<std::uint8_t> frame = random_frame<std::uint8_t>(rng, c.size, c.size, 255);
        RawFrame<std::uint8_t> raw(frame);
        Destination<std::uint8_t> dst(c.size, c.size, 0xEE);
        ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(2), kBilinear), KZ_SUCCESS);
        for (int k = 0; k < 3; ++k) {
            for (int row = 0; row < c.size; ++row) {
                for (int column = 0; column < c.size; ++column) {
                    const bool inside = row >= c.first && row <= c.last && column >= c.first && column <= c.last;
                    // Written pixels are told apart by value alone, so no result computed from
                    // these seeded frames may be 0xEE. This matters when changing the seed, the
                    // sizes or the order of draws.
                    EXPECT_EQ(dst.at(k, row, column) != 0xEE, inside)
                        << c.size << " x " << c.size << ", plane " << k << " (" << row << ", " << column << ")";
                }
            }
        }
    }
}

TEST(BayerToRGBP3, BilinearKeepsAConstantFrameConstant) {
    for (int phase = 0; phase < 4; ++phase) {
        // Four samples of 77 sum to 308, too large for a byte: kept in 8 bits the sum would wrap
        // to 52 and yield 13.
        const Plane<std::uint8_t> frame8(9, 8, 77);
        RawFrame<std::uint8_t> raw8(frame8);
        Destination<std::uint8_t> dst8(9, 8, 0);
        ASSERT_EQ(KZ_BayerToRGBP3(&raw8.rec, &dst8.rec, phase_of(phase), kBilinear), KZ_SUCCESS);
        const Plane<std::uint16_t> frame16(9, 8, 4095);
        RawFrame<std::uint16_t> raw16(frame16);
        Destination<std::uint16_t> dst16(9, 8, 0);
        ASSERT_EQ(KZ_BayerToRGBP3(&raw16.rec, &dst16.rec, phase_of(phase), kBilinear), KZ_SUCCESS);
        for (int k = 0; k < 3; ++k) {
            // Rows 2 to 6 and columns 2 to 7 are interior pixels that all four phases write. Row 1
            // and column 1 are left out because the first pixel written depends on the phase, and
            // phase 2 starts at (2, 2). Row 7 and column 8 are the frame's edge.
            for (int row = 2; row <= 6; ++row) {
                for (int column = 2; column <= 7; ++column) {
                    EXPECT_EQ(dst8.at(k, row, column), 77) << phase << ": " << row << ", " << column;
                    EXPECT_EQ(dst16.at(k, row, column), 4095) << phase << ": " << row << ", " << column;
                }
            }
        }
    }
}

TEST(BayerToRGBP3, AnyNonzeroMethodIsBilinear) {
    std::mt19937 rng(7);
    const Plane<std::uint8_t> frame = random_frame<std::uint8_t>(rng, 8, 8, 255);
    RawFrame<std::uint8_t> raw(frame);
    Destination<std::uint8_t> seven(8, 8, 0xEE);
    Destination<std::uint8_t> one(8, 8, 0xEE);
    ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &seven.rec, phase_of(1), static_cast<KZBayerInterpAlgorithm>(7)), KZ_SUCCESS);
    ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &one.rec, phase_of(1), kBilinear), KZ_SUCCESS);
    // Comparing the whole buffers means that the border bilinear leaves alone must be the same
    // too.
    EXPECT_EQ(seven.bytes, one.bytes);
}

// Random frames of many sizes, both methods, all phases, both sample sizes,
// into destinations with row padding and spare rows, against the reference.
template <typename T>
void compare_random_frames(unsigned maxValue, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<int, int>> sizes;
    // Sizes from 1 x 1 to 6 x 6 include frames too small for a whole cell or for an interior
    // pixel. Many of the widths added after them sit around multiples of 16, 32 and 64, where
    // loops that work in blocks change over to a remainder.
    for (int w = 1; w <= 6; ++w) {
        for (int h = 1; h <= 6; ++h) {
            sizes.emplace_back(w, h);
        }
    }
    for (int w : {7, 15, 16, 17, 31, 32, 33, 34, 35, 63, 64, 65, 66, 67, 97, 130, 131}) {
        sizes.emplace_back(w, std::uniform_int_distribution<int>(3, 9)(rng));
    }
    const T sentinel = static_cast<T>(0xA5A5);
    for (auto [w, h] : sizes) {
        for (int phase = 0; phase < 4; ++phase) {
            for (KZBayerInterpAlgorithm interp : {kReplication, kBilinear}) {
                // Each combination gets a new frame: 36 + 17 sizes, 4 phases and 2 methods make
                // 424 calls from one seed.
                const Plane<T> frame = random_frame<T>(rng, w, h, maxValue);
                // Replication steps rows in bytes, so its pitches may be odd;
                // bilinear steps two-byte rows in samples.
                const int unit = interp == kReplication ? 1 : static_cast<int>(sizeof(T));
                std::uniform_int_distribution<int> pad(0, 3);
                const int rawPad = unit * pad(rng);
                const int dstPad = unit * pad(rng);
                const int extraRows = std::uniform_int_distribution<int>(0, 2)(rng);
                RawFrame<T> raw(frame, rawPad);
                Destination<T> dst(w, h, sentinel, dstPad, extraRows);
                // Holds only the h rows of the raw frame; matches expects the sentinel in the
                // spare rows below them.
                Planes<T> expected = filled_planes<T>(w, h, sentinel);
                if (interp == kReplication) {
                    kztest::bayer_reference::replicate(frame, phase, expected);
                } else {
                    kztest::bayer_reference::bilinear(frame, phase, expected);
                }
                ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(phase), interp), KZ_SUCCESS);
                ASSERT_TRUE(matches(dst, expected, sentinel))
                    << w << " x " << h << ", phase " << phase << ", "
                    << (interp == kReplication ? "replication" : "bilinear") << ", padding " << rawPad << " and "
                    << dstPad << " bytes, spare rows " << extraRows;
            }
        }
    }
}

TEST(BayerToRGBP3, OneByteFramesMatchTheReference) { compare_random_frames<std::uint8_t>(255, 11); }

// With samples up to 4095 a sum of four is at most 16380, so no 16-bit sum wraps here.
TEST(BayerToRGBP3, TwelveBitFramesMatchTheReference) { compare_random_frames<std::uint16_t>(4095, 12); }

// Above 32767 the 16-bit pair sums wrap; the result still follows the tables.
TEST(BayerToRGBP3, FullRangeTwoByteFramesMatchTheReference) { compare_random_frames<std::uint16_t>(65535, 13); }

// The cell mask covers 4096 x 3072 pixels; cells beyond it keep what they held.
template <typename T>
void replicate_beyond_the_mask(int width, int height) {
    std::mt19937 rng(14);
    const T sentinel = static_cast<T>(0xEEEE);
    // The limit of 4000 exceeds a byte, so one-byte frames hold the low 8 bits of each draw.
    const Plane<T> frame = random_frame<T>(rng, width, height, 4000);
    RawFrame<T> raw(frame);
    Destination<T> dst(width, height, sentinel);
    Planes<T> expected = filled_planes<T>(width, height, sentinel);
    kztest::bayer_reference::replicate(frame, 3, expected);
    ASSERT_EQ(KZ_BayerToRGBP3(&raw.rec, &dst.rec, phase_of(3), kReplication), KZ_SUCCESS);
    EXPECT_TRUE(matches(dst, expected, sentinel)) << width << " x " << height;
}

// Each frame passes one limit by a little and is thin in the other direction, which keeps it
// small. 4100 x 4 leaves columns 4096 to 4099 untouched, and 6 x 3076 leaves rows 3072 to 3075.
// 4097 x 3 and 5 x 3073 combine the limit with an odd size in the other direction.
TEST(BayerToRGBP3, ReplicationStopsAtTheCellMaskOnLargerFrames) {
    replicate_beyond_the_mask<std::uint8_t>(4100, 4);
    replicate_beyond_the_mask<std::uint8_t>(4097, 3);
    replicate_beyond_the_mask<std::uint16_t>(4098, 2);
    replicate_beyond_the_mask<std::uint8_t>(6, 3076);
    replicate_beyond_the_mask<std::uint16_t>(5, 3073);
}

}  // namespace
