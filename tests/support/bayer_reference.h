// Plain reference demosaic for tests: replication as twelve masked copies, bilinear pixel by pixel.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kztest::bayer_reference {

// A frame or one colour plane, unpadded, row after row.
template <typename T>
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<T> samples;

    Plane() = default;
    Plane(int w, int h, T fill) : width(w), height(h), samples(static_cast<std::size_t>(w) * h, fill) {}
    T& at(int row, int column) { return samples[static_cast<std::size_t>(row) * width + column]; }
    T at(int row, int column) const { return samples[static_cast<std::size_t>(row) * width + column]; }
};

template <typename T>
struct Planes {
    Plane<T> red, green, blue;
};

// The largest frame the replication's cell mask covers.
inline constexpr int kMaskColumns = 4096;
inline constexpr int kMaskRows = 3072;

// A site or offset within a cell.
struct CellOffset {
    int row, column;
};

// One of replication's twelve masked copies: from a site of the first cell
// to an offset in one plane (0 red, 1 green, 2 blue).
struct ReplicationCopy {
    CellOffset source;
    int plane;
    CellOffset destination;
};

inline std::array<ReplicationCopy, 12> replication_copies(int phase) {
    static constexpr CellOffset kRed[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    static constexpr CellOffset kBlue[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr CellOffset kGreenTop[4] = {{0, 1}, {0, 0}, {0, 1}, {0, 0}};
    static constexpr CellOffset kGreenBottom[4] = {{1, 0}, {1, 1}, {1, 0}, {1, 1}};
    return {{
        {kRed[phase], 0, {0, 0}},
        {kRed[phase], 0, {0, 1}},
        {kRed[phase], 0, {1, 0}},
        {kRed[phase], 0, {1, 1}},
        {kBlue[phase], 2, {0, 0}},
        {kBlue[phase], 2, {0, 1}},
        {kBlue[phase], 2, {1, 0}},
        {kBlue[phase], 2, {1, 1}},
        {kGreenTop[phase], 1, {0, 0}},
        {kGreenTop[phase], 1, {0, 1}},
        {kGreenBottom[phase], 1, {1, 0}},
        {kGreenBottom[phase], 1, {1, 1}},
    }};
}

// Replication as the twelve masked copies: each copies the samples of the
// (width - 1) x (height - 1) region, clipped to the mask, where row and column
// are both even, from one site of the first cell to one offset in one plane.
template <typename T>
void replicate(const Plane<T>& raw, int phase, Planes<T>& out) {
    Plane<T>* const planes[3] = {&out.red, &out.green, &out.blue};
    const int regionWidth = std::min(raw.width - 1, kMaskColumns);
    const int regionHeight = std::min(raw.height - 1, kMaskRows);
    for (const ReplicationCopy& copy : replication_copies(phase)) {
        Plane<T>& plane = *planes[copy.plane];
        for (int y = 0; y < regionHeight; ++y) {
            for (int x = 0; x < regionWidth; ++x) {
                const bool mask = y % 2 == 0 && x % 2 == 0;
                if (mask) {
                    plane.at(y + copy.destination.row, x + copy.destination.column) =
                        raw.at(y + copy.source.row, x + copy.source.column);
                }
            }
        }
    }
}

// Bilinear interpolation over the region that starts on the first red site
// with all eight neighbours in the frame and ends at row height - 2 and
// column width - 2. Pair sums wrap as 16-bit unsigned values.
template <typename T>
void bilinear(const Plane<T>& raw, int phase, Planes<T>& out) {
    static constexpr int kOriginRow[4] = {1, 1, 2, 2};
    static constexpr int kOriginColumn[4] = {1, 2, 2, 1};
    const int r0 = kOriginRow[phase];
    const int c0 = kOriginColumn[phase];
    for (int row = r0; row <= raw.height - 2; ++row) {
        for (int column = c0; column <= raw.width - 2; ++column) {
            auto px = [&](int dx, int dy) { return static_cast<unsigned>(raw.at(row + dy, column + dx)); };
            const unsigned c = px(0, 0);
            const unsigned ns = static_cast<std::uint16_t>(px(0, -1) + px(0, 1));
            const unsigned ew = static_cast<std::uint16_t>(px(-1, 0) + px(1, 0));
            const unsigned d1 = static_cast<std::uint16_t>(px(-1, -1) + px(1, 1));
            const unsigned d2 = static_cast<std::uint16_t>(px(1, -1) + px(-1, 1));
            const bool evenRow = (row - r0) % 2 == 0;
            const bool evenColumn = (column - c0) % 2 == 0;
            unsigned r, g, b;
            if (evenRow && evenColumn) {  // red site
                r = c;
                g = (ns + ew) >> 2;
                b = (d1 + d2) >> 2;
            } else if (evenRow) {  // green in a red row
                r = ew >> 1;
                g = (((d1 + d2) >> 2) + c) >> 1;
                b = ns >> 1;
            } else if (evenColumn) {  // green in a blue row
                r = ns >> 1;
                g = (((d1 + d2) >> 2) + c) >> 1;
                b = ew >> 1;
            } else {  // blue site
                r = (d1 + d2) >> 2;
                g = (ns + ew) >> 2;
                b = c;
            }
            out.red.at(row, column) = static_cast<T>(r);
            out.green.at(row, column) = static_cast<T>(g);
            out.blue.at(row, column) = static_cast<T>(b);
        }
    }
}

}  // namespace kztest::bayer_reference
