// Synthetic frames of the virtual cameras.
#include "sim_frame_internal.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace kz::usblink {
namespace {

// A well-mixed 32-bit hash of four words (the finaliser of MurmurHash3 over a
// running combination), so that defect positions and noise seeds look random
// yet depend on nothing but their inputs.
std::uint32_t hash4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::uint32_t h = a * 0x9E3779B1u;
    for (std::uint32_t v : {b, c, d}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
    }
    return h;
}

// Colour of each site of the 2 x 2 cell, [phase][row parity][column parity];
// 0 red, 1 green, 2 blue.
constexpr int kBayerSite[4][2][2] = {
    {{2, 1}, {1, 0}},  // BGGR
    {{1, 2}, {0, 1}},  // GBRG
    {{0, 1}, {1, 2}},  // RGGB
    {{1, 0}, {2, 1}},  // GRBG
};

// The bars, left to right, as red, green, blue on or off.
constexpr int kBars[8][3] = {
    {1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0},
};

// A scene level as the fraction num / den of white.
struct Level {
    long long num;
    long long den;
};

// Level of the scene at sensor pixel (sx, sy) in one colour channel, or as
// luminance (channel -1: 0.299 R + 0.587 G + 0.114 B).
Level scene_level(const FrameSource& s, int sx, int sy, int channel) {
    const bool ramp = s.scene == KZSIM_SCENE_RAMP || (s.scene == KZSIM_SCENE_BARS && sy >= s.sensorHeight * 3 / 4);
    if (s.scene == KZSIM_SCENE_FLAT) {
        return {1, 2};
    }
    if (ramp) {
        return s.sensorWidth > 1 ? Level{sx, s.sensorWidth - 1} : Level{0, 1};
    }
    const int* bar = kBars[static_cast<long long>(sx) * 8 / s.sensorWidth];
    if (channel < 0) {
        return {299LL * bar[0] + 587LL * bar[1] + 114LL * bar[2], 1000};
    }
    return {bar[channel], 1};
}

// Sensor coordinate of frame position p: whole 2 x 2 cells are kept, and
// every step-th cell is read; the window wraps round the sensor's edge.
int sensor_coordinate(int origin, int p, int step, int size) {
    const long long c = origin + static_cast<long long>(p / 2) * 2 * step + (p & 1);
    return static_cast<int>(c % size);
}

int sample_at(const FrameSource& s, const Level& level, int channel, int white, int full) {
    const __int128 gain = channel < 0 ? 64 : s.channelGain[channel];
    const __int128 num = static_cast<__int128>(level.num) * white * s.gainNum * gain;
    const __int128 den = static_cast<__int128>(level.den) * s.gainDen * 64;
    const __int128 rounded = (2 * num + den) / (2 * den);
    return static_cast<int>(std::min<__int128>(rounded, full));
}

// How samples lie in the frame: one byte each, or two-byte words with the
// sample as it is or in the streamed layout, which carries the sample's upper
// 8 bits in the low byte and its lower 4 bits in bits 8 to 11.
enum class Layout { Bytes, Words, StreamWords };

template <Layout L>
void put(BYTE* out, long long i, int sample) {
    if constexpr (L == Layout::Bytes) {
        out[i] = static_cast<BYTE>(sample);
    } else {
        const int word = L == Layout::StreamWords ? ((sample >> 4) | ((sample & 0xF) << 8)) : sample;
        out[2 * i] = static_cast<BYTE>(word & 0xFF);
        out[2 * i + 1] = static_cast<BYTE>(word >> 8);
    }
}

void put(Layout layout, BYTE* out, long long i, int sample) {
    switch (layout) {
    case Layout::Bytes:
        put<Layout::Bytes>(out, i, sample);
        break;
    case Layout::Words:
        put<Layout::Words>(out, i, sample);
        break;
    case Layout::StreamWords:
        put<Layout::StreamWords>(out, i, sample);
        break;
    }
}

// One frame row from its prepared scene row, plus uniform noise in
// [-noise, noise] drawn from a generator seeded per row, so that the row is
// fixed by the seed, the frame number and the row alone.
template <Layout L>
void write_row(BYTE* out, long long base, const int* scene, int width, int noise, int full, std::uint32_t state) {
    if (noise == 0) {
        for (int x = 0; x < width; ++x) {
            put<L>(out, base + x, scene[x]);
        }
        return;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(2 * noise + 1);
    for (int x = 0; x < width; ++x) {
        state = state * 1664525u + 1013904223u;
        const int n = static_cast<int>(((state >> 8) * span) >> 24) - noise;
        put<L>(out, base + x, std::clamp(scene[x] + n, 0, full));
    }
}

// Every frame position along one axis that reads sensor coordinate target.
template <typename Visit>
void positions_reading(int target, int origin, int step, int size, int count, Visit visit) {
    for (int p = 0; p < count; ++p) {
        if (sensor_coordinate(origin, p, step, size) == target) {
            visit(p);
        }
    }
}

}  // namespace

std::vector<Defect> place_defects(const tagKZSimCamera& camera) {
    std::vector<Defect> defects;
    const int wanted = camera.hotPixels + camera.deadPixels;
    const long long room = static_cast<long long>(camera.sensorWidth) * (camera.sensorHeight - 1);
    if (wanted == 0 || room < wanted) {
        return defects;
    }
    std::set<std::pair<int, int>> taken;
    for (std::uint32_t draw = 0; static_cast<int>(defects.size()) < wanted; ++draw) {
        const int x = static_cast<int>(hash4(camera.seed, draw, 1, 0) % static_cast<std::uint32_t>(camera.sensorWidth));
        const int y =
            1 + static_cast<int>(hash4(camera.seed, draw, 2, 0) % static_cast<std::uint32_t>(camera.sensorHeight - 1));
        if (taken.insert({x, y}).second) {
            defects.push_back({x, y, static_cast<int>(defects.size()) < camera.hotPixels});
        }
    }
    return defects;
}

void set_brightness(FrameSource& source, int referenceExposure, int unityGain, int exposure, int globalGain,
                    const int rgbGain[3]) {
    // Bounds keep every product of render_frame within 128 bits; the clip at
    // full scale is reached long before them.
    const long long e = std::clamp<long long>(exposure, 0, 64LL * referenceExposure);
    const long long g = std::clamp<long long>(64LL + globalGain, 0, 1LL << 20);
    source.gainNum = e * g;
    source.gainDen = static_cast<long long>(referenceExposure) * (64LL + unityGain);
    for (int c = 0; c < 3; ++c) {
        source.channelGain[c] = static_cast<int>(std::clamp<long long>(64LL + rgbGain[c], 0, 1LL << 20));
    }
}

// ---------------------------------------------------------------------------
// Rendering
//
// A frame row depends only on the scene region its sensor row lies in (bars
// or ramp) and on the row's parity (which colours its Bayer sites carry), so
// the four possible rows are built once per frame; each frame row is then one
// of them plus noise. Defects and the frame counter overwrite their samples
// last.
// ---------------------------------------------------------------------------
void render_frame(const FrameSource& source, unsigned frameNumber, int width, int height, int depth, bool rearranged,
                  BYTE* out) {
    const bool wide = depth != 8;
    rearranged = rearranged && depth > 8;
    const int white = wide ? 2048 : 128;
    const int full = wide ? 4095 : 255;
    const int noise = source.noise * (wide ? 16 : 1);

    // rows[region][parity]: region 0 holds the bars, region 1 the ramp.
    thread_local std::vector<int> rows[2][2];
    const int regionRow[2] = {0, std::max(0, source.sensorHeight * 3 / 4)};
    for (int region = 0; region < 2; ++region) {
        for (int parity = 0; parity < 2; ++parity) {
            std::vector<int>& row = rows[region][parity];
            row.resize(static_cast<std::size_t>(width));
            // A sensor row of this region with this parity stands for all of them.
            const int sy =
                std::min(regionRow[region] + ((regionRow[region] & 1) != parity ? 1 : 0), source.sensorHeight - 1);
            for (int x = 0; x < width; ++x) {
                const int sx = sensor_coordinate(source.originX, x, source.step, source.sensorWidth);
                const int channel = source.color ? kBayerSite[source.bayerPhase][parity][sx & 1] : -1;
                row[static_cast<std::size_t>(x)] =
                    sample_at(source, scene_level(source, sx, sy, channel), channel, white, full);
            }
        }
    }

    const Layout layout = !wide ? Layout::Bytes : rearranged ? Layout::StreamWords : Layout::Words;
    for (int y = 0; y < height; ++y) {
        const int sy = sensor_coordinate(source.originY, y, source.step, source.sensorHeight);
        const bool ramp = source.scene == KZSIM_SCENE_BARS && sy >= source.sensorHeight * 3 / 4;
        const int* scene = rows[ramp ? 1 : 0][sy & 1].data();
        const long long base = static_cast<long long>(y) * width;
        const std::uint32_t state = hash4(source.seed, frameNumber, static_cast<std::uint32_t>(y), 0x6E6F6973u);
        switch (layout) {
        case Layout::Bytes:
            write_row<Layout::Bytes>(out, base, scene, width, noise, full, state);
            break;
        case Layout::Words:
            write_row<Layout::Words>(out, base, scene, width, noise, full, state);
            break;
        case Layout::StreamWords:
            write_row<Layout::StreamWords>(out, base, scene, width, noise, full, state);
            break;
        }
    }

    for (const Defect& d : source.defects) {
        positions_reading(d.y, source.originY, source.step, source.sensorHeight, height, [&](int y) {
            positions_reading(d.x, source.originX, source.step, source.sensorWidth, width, [&](int x) {
                put(layout, out, static_cast<long long>(y) * width + x, d.hot ? full : 0);
            });
        });
    }

    const long long samples = static_cast<long long>(width) * height;
    for (int i = 0; i < 4 && i < samples; ++i) {
        put(layout, out, i, static_cast<int>((frameNumber >> (8 * i)) & 0xFF));
    }
}

unsigned read_frame_counter(const BYTE* frame, int depth, bool rearranged) {
    unsigned number = 0;
    for (int i = 0; i < 4; ++i) {
        int sample = frame[i];
        if (depth != 8) {
            const int word = frame[2 * i] | (frame[2 * i + 1] << 8);
            sample = (rearranged && depth > 8) ? (((word << 4) & 0xFFF) | ((word >> 8) & 0xF)) : word;
        }
        number |= static_cast<unsigned>(sample & 0xFF) << (8 * i);
    }
    return number;
}

}  // namespace kz::usblink
