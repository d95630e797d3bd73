// Plane interleaving at every vector level, below and above the output size from which it streams.
//
// Streaming stores need aligned addresses, so the outputs start on and a few
// bytes off a 64-byte boundary, most steps are no multiple of 64 (each row
// then starts at another offset), and the widths leave part of a block at
// the end of a row or hardly more than a block after the first aligned
// pixel. Two-byte samples also sit at odd addresses, where nothing can
// stream. Every byte around the rows must keep its value; the planes end
// with their last row, so the sanitizer build sees a read past it.
#include "primkit.h"

#include "cpu_levels.h"
#include "primkit/copy_internal.h"
#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kztest::random_bytes;

struct Case {
    const char* name;
    int sampleBytes;
    int width;
    int srcPad;  // bytes after each plane row
    int dstPad;  // bytes after each output row
    int offset;  // bytes from a 64-byte boundary to the output
};

const Case kCases[] = {
    {"8u unpadded, aligned", 1, 1280, 0, 0, 0},
    {"8u aligned rows, step a multiple of 64", 1, 1280, 3, 64, 0},
    {"8u odd width, step no multiple of 64", 1, 1001, 1, 3, 0},
    {"8u unpadded, one byte off", 1, 700, 0, 0, 1},
    {"8u padded, five bytes off", 1, 517, 2, 5, 5},
    {"8u rows hardly longer than a block", 1, 70, 0, 2, 3},
    {"16u unpadded, aligned", 2, 640, 0, 0, 0},
    {"16u odd width, step no multiple of 64", 2, 517, 4, 6, 2},
    {"16u at an odd address", 2, 333, 0, 2, 1},
    {"16u odd steps: rows at odd and even addresses", 2, 301, 3, 1, 6},
    {"16u rows hardly longer than a block", 2, 40, 2, 4, 2},
};

IppStatus interleave(int sampleBytes, const unsigned char* const planes[3], int srcStep, unsigned char* dst,
                     int dstStep, IppiSize size) {
    if (sampleBytes == 1) {
        return ippiCopy_8u_P3C3R(planes, srcStep, dst, dstStep, size);
    }
    const Ipp16s* const samples[3] = {reinterpret_cast<const Ipp16s*>(planes[0]),
                                      reinterpret_cast<const Ipp16s*>(planes[1]),
                                      reinterpret_cast<const Ipp16s*>(planes[2])};
    return ippiCopy_16s_P3C3R(samples, srcStep, reinterpret_cast<Ipp16s*>(dst), dstStep, size);
}

TEST(PlaneInterleave, EveryLevelWritesTheRowsAndNothingElse) {
    const std::vector<kz::CpuLevel> levels = kztest::cpu_levels();
    std::uint32_t seed = 1;
    for (const Case& c : kCases) {
        const int rowBytes = c.width * c.sampleBytes;
        const int srcStep = rowBytes + c.srcPad;
        const int dstStep = 3 * rowBytes + c.dstPad;
        const int streamingRows = static_cast<int>(kz::primkit::kInterleaveStreamingBytes / (3 * rowBytes)) + 1;
        for (const int height : {3, streamingRows}) {
            const std::size_t planeBytes = static_cast<std::size_t>(srcStep) * (height - 1) + rowBytes;
            const std::vector<unsigned char> planes[3] = {
                random_bytes(planeBytes, ++seed), random_bytes(planeBytes, ++seed), random_bytes(planeBytes, ++seed)};
            const unsigned char* const p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};

            // The output starts between 1 and 64 bytes into the buffer, and
            // at least 64 bytes are left after it.
            const std::size_t dstBytes = static_cast<std::size_t>(dstStep) * height;
            const std::vector<unsigned char> before = random_bytes(dstBytes + 192, ++seed);
            std::vector<unsigned char> buffer = before;
            const std::size_t start = 64 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 64 + c.offset;
            std::vector<unsigned char> expected = before;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        for (int b = 0; b < c.sampleBytes; ++b) {
                            expected[start + static_cast<std::size_t>(y) * dstStep + (3 * x + k) * c.sampleBytes + b] =
                                planes[k][static_cast<std::size_t>(y) * srcStep + x * c.sampleBytes + b];
                        }
                    }
                }
            }

            for (kz::CpuLevel level : levels) {
                const kztest::ScopedCpuLevel cap(level);
                buffer = before;
                ASSERT_EQ(interleave(c.sampleBytes, p, srcStep, buffer.data() + start, dstStep, {c.width, height}),
                          ippStsNoErr);
                if (std::memcmp(buffer.data(), expected.data(), buffer.size()) != 0) {
                    const auto wrong = std::mismatch(buffer.begin(), buffer.end(), expected.begin()).first;
                    const std::ptrdiff_t at = (wrong - buffer.begin()) - static_cast<std::ptrdiff_t>(start);
                    FAIL() << c.name << ", " << height << " rows, at " << kztest::level_name(level) << ": "
                           << (at < 0                        ? "byte before the image"
                               : at % dstStep < 3 * rowBytes ? "wrong sample"
                                                             : "padding or byte after the image changed")
                           << " at row " << (at < 0 ? -1 : at / dstStep) << ", byte " << (at < 0 ? at : at % dstStep);
                }
            }
        }
    }
}

}  // namespace
