// Tests of the 12-bit fetch's rearrangement: every word as the table gives it, at every vector level.
#include "pipecore/descramble.h"

#include "cpu_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kz::pipecore::descramble_12b;
using kz::pipecore::kDescramble;

// Every 16-bit word once, in frames whose rows are padded or not and whose
// samples start on an odd address, so that the vector bodies and the tails
// of every level see every word.
TEST(Descramble, EveryWordBecomesTheTableEntryOfItsClampedValue) {
    struct Case {
        int width;
        int pitch;
        int offset;  // bytes from an aligned start
    } const kCases[] = {{256, 512, 0}, {256, 512, 1}, {250, 520, 0}, {251, 503, 1}};
    for (kz::CpuLevel level : kztest::cpu_levels()) {
        const kztest::ScopedCpuLevel cap(level);
        for (const Case& c : kCases) {
            const int height = (65536 + c.width - 1) / c.width;
            std::vector<unsigned char> bytes(static_cast<std::size_t>(c.pitch) * height + 64, 0xEE);
            tagKZMonoImage raw = {c.width, height, c.pitch, 12, bytes.data() + c.offset};
            auto word_at = [&](int r, int col) {
                std::uint16_t w;
                std::memcpy(&w, raw.data + static_cast<std::ptrdiff_t>(r) * 2 * (c.pitch / 2) + 2 * col, 2);
                return w;
            };
            for (int i = 0; i < c.width * height; ++i) {
                const auto w = static_cast<std::uint16_t>(i);
                std::memcpy(raw.data + static_cast<std::ptrdiff_t>(i / c.width) * 2 * (c.pitch / 2) + 2 * (i % c.width),
                            &w, 2);
            }
            const std::vector<unsigned char> before = bytes;
            descramble_12b(raw);
            for (int i = 0; i < c.width * height; ++i) {
                const unsigned w = static_cast<std::uint16_t>(i);
                ASSERT_EQ(word_at(i / c.width, i % c.width), kDescramble[w > 0x0FFF ? 0x0FFF : w])
                    << kztest::level_name(level) << ", width " << c.width << ", word " << w;
            }
            // Padding and the bytes around the frame keep their values.
            for (int r = 0; r < height; ++r) {
                const std::size_t rowStart = c.offset + static_cast<std::size_t>(r) * 2 * (c.pitch / 2);
                for (std::size_t b = rowStart + 2 * c.width; b < rowStart + 2 * (c.pitch / 2); ++b) {
                    ASSERT_EQ(bytes[b], before[b]) << "padding byte " << b;
                }
            }
            ASSERT_EQ(bytes[bytes.size() - 1], 0xEE);
        }
    }
}

}  // namespace
