// The 12-bit rearrangement as arithmetic, at the widest vector level the processor has.
#include "descramble.h"

#include "cpu_dispatch.h"
#include "unaligned.h"

#include <cstddef>

namespace kz::pipecore {
namespace {

// The rotation gives the table's entry for every word, clamped or not: the
// compiler checks all 65536.
constexpr bool rotation_matches_table() {
    for (unsigned w = 0; w <= 0xFFFFu; ++w) {
        if (descrambled(static_cast<std::uint16_t>(w)) != kDescramble[w > 0x0FFFu ? 0x0FFFu : w]) {
            return false;
        }
    }
    return true;
}
static_assert(rotation_matches_table());
static_assert(kDescramble[0x0AB5] == 0x0B5A);
static_assert(kDescramble[0x0FFF] == 0x0FFF);

// One row of words at a byte address (frames need not be word aligned).
struct DescrambleRow {
    [[gnu::always_inline]] void operator()(unsigned char* row, int width) const {
        for (int c = 0; c < width; ++c) {
            store_at<std::uint16_t>(row, c, descrambled(load_at<std::uint16_t>(row, c)));
        }
    }
};

}  // namespace

void descramble_12b(tagKZMonoImage& raw) {
    const std::ptrdiff_t rowBytes = 2 * static_cast<std::ptrdiff_t>(raw.pitch / 2);
    const CpuLevel level = cpu_level();
    if (rowBytes == 2 * static_cast<std::ptrdiff_t>(raw.width)) {
        // Rows without padding are one run.
        run_at<DescrambleRow>(level, raw.data, raw.width * raw.height);
        return;
    }
    for (int r = 0; r < raw.height; ++r) {
        run_at<DescrambleRow>(level, raw.data + r * rowBytes, raw.width);
    }
}

}  // namespace kz::pipecore
