// Benchmarks of deviant-pixel detection and correction and of black-reference
// subtraction on a camera frame, beside a plain copy of the same frame.
#include "kzblackreference.h"
#include "kzdeviant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// A 12-bit Bayer frame without row padding, as the double buffer holds it:
// smooth gradients, per-colour gains and noise, with 0.1 % hot pixels; and a
// dark frame to subtract.
struct Frame {
    std::vector<std::uint16_t> samples;
    std::vector<std::uint16_t> dark;
    std::vector<tagKZPoint> hot;

    Frame() : samples(static_cast<size_t>(kWidth) * kHeight), dark(samples.size()) {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> noise(-40, 40);
        std::uniform_int_distribution<int> darkLevel(32, 63);
        std::uniform_int_distribution<int> hotChance(0, 999);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double v =
                    0.45 + 0.25 * std::sin(x * 0.0131 + y * 0.0071) + 0.15 * std::sin(x * 0.113) * std::cos(y * 0.097);
                const double gain = (y & 1) == 0 ? ((x & 1) == 0 ? 0.8 : 1.0) : ((x & 1) == 0 ? 1.0 : 0.6);
                int s = static_cast<int>(v * gain * 4095.0) + noise(rng);
                if (hotChance(rng) == 0) {
                    s = 4095;
                    if (x >= 2 && y >= 2 && x < kWidth - 2 && y < kHeight - 2) {
                        hot.push_back({x, y});
                    }
                }
                samples[static_cast<size_t>(y) * kWidth + x] = static_cast<std::uint16_t>(std::clamp(s, 0, 4095));
                dark[static_cast<size_t>(y) * kWidth + x] = static_cast<std::uint16_t>(darkLevel(rng));
            }
        }
    }

    size_t bytes() const { return samples.size() * sizeof(std::uint16_t); }

    static tagKZMonoImage record(std::vector<std::uint16_t>& pixels) {
        return {kWidth, kHeight, 2 * kWidth, 12, reinterpret_cast<unsigned char*>(pixels.data())};
    }
};

const Frame& the_frame() {
    static const Frame frame;
    return frame;
}

void set_counters(benchmark::State& state, size_t bytesMoved) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesMoved));
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations(),
                                                  benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

void BM_CopyFrame(benchmark::State& state) {
    const Frame& frame = the_frame();
    std::vector<std::uint16_t> work(frame.samples.size());
    for (auto _ : state) {
        std::memcpy(work.data(), frame.samples.data(), frame.bytes());
        benchmark::ClobberMemory();
    }
    set_counters(state, 2 * frame.bytes());
}

// Detection repairs the frame it scans, so every pass gets a fresh copy of
// the frame, untimed.
void BM_DeviantPixelDetection(benchmark::State& state) {
    const Frame& frame = the_frame();
    std::vector<std::uint16_t> work = frame.samples;
    tagKZMonoImage image = Frame::record(work);
    std::vector<tagKZPoint> points(50000);
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), frame.samples.data(), frame.bytes());
        state.ResumeTiming();
        KZ_DeviantPixelDetection(&image, KZ_DPC_ALGO_1, &count, points.data(), 50000);
        benchmark::ClobberMemory();
    }
    state.counters["found"] = count;
    set_counters(state, frame.bytes());
}

// The cost of a correction does not depend on the pixels, so the same frame
// is corrected over and over.
void BM_DeviantPixelCorrection(benchmark::State& state) {
    const Frame& frame = the_frame();
    std::vector<std::uint16_t> work = frame.samples;
    tagKZMonoImage image = Frame::record(work);
    const int count = static_cast<int>(frame.hot.size());
    for (auto _ : state) {
        KZ_DeviantPixelCorrection(&image, count, frame.hot.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = count;
}

// Subtraction is branch-free, so its cost does not depend on the pixels
// either: the frame is not restored.
void BM_SubtractBlackReference(benchmark::State& state) {
    const Frame& frame = the_frame();
    std::vector<std::uint16_t> work = frame.samples;
    std::vector<std::uint16_t> dark = frame.dark;
    tagKZMonoImage image = Frame::record(work);
    const tagKZMonoImage reference = Frame::record(dark);
    for (auto _ : state) {
        KZ_SubtractBlackReference(&image, &reference);
        benchmark::ClobberMemory();
    }
    set_counters(state, 3 * frame.bytes());
}

BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviantPixelDetection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviantPixelCorrection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubtractBlackReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
