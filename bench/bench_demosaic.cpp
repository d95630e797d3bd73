// Benchmarks of KZ_BayerToRGBP3 on camera-sized frames, beside a plain copy of the same data.
#include "kzbayer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t[], Free>;

Buffer allocate(std::size_t bytes) {
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    return Buffer(static_cast<std::uint8_t*>(std::aligned_alloc(64, rounded)));
}

// A raw frame (unpadded, as a capture buffer is) and a planar destination.
struct Frames {
    Buffer raw;
    Buffer planes;
    tagKZMonoImage rawRec{};
    tagKZColorImage rgbRec{};

    Frames(int width, int height, int bitDepth) {
        const int bytes = bitDepth == 8 ? 1 : 2;
        const int pitch = width * bytes;
        const std::size_t frameBytes = static_cast<std::size_t>(pitch) * height;
        raw = allocate(frameBytes);
        planes = allocate(3 * frameBytes);
        std::mt19937 rng(1);
        for (std::size_t i = 0; i < frameBytes; i += bytes) {
            const unsigned v = rng() & (bitDepth == 8 ? 0xFF : 0xFFF);
            std::memcpy(raw.get() + i, &v, bytes);
        }
        std::memset(planes.get(), 0, 3 * frameBytes);
        rawRec = {width, height, pitch, bitDepth, raw.get()};
        rgbRec = {
            width, height, pitch, bitDepth, {planes.get(), planes.get() + frameBytes, planes.get() + 2 * frameBytes},
            1};
    }
};

void set_counters(benchmark::State& state, int width, int height) {
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(width) * height * state.iterations(),
                                                  benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

// Arguments after the method: width, height, bit depth.
void BM_BayerToRGBP3(benchmark::State& state, KZBayerInterpAlgorithm method) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Frames f(width, height, static_cast<int>(state.range(2)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KZ_BayerToRGBP3(&f.rawRec, &f.rgbRec, KZ_BAYER_PHASE_2, method));
        benchmark::ClobberMemory();
    }
    set_counters(state, width, height);
}

// The floor: one read and one write of the raw frame.
void BM_MemcpyRawFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Frames f(width, height, static_cast<int>(state.range(2)));
    const std::size_t bytes = static_cast<std::size_t>(f.rawRec.pitch) * height;
    for (auto _ : state) {
        std::memcpy(f.planes.get(), f.raw.get(), bytes);
        benchmark::ClobberMemory();
    }
    set_counters(state, width, height);
}

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "bits"});
    for (int bits : {8, 12}) {
        b->Args({1280, 1024, bits});
        b->Args({2592, 1944, bits});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_BayerToRGBP3, bilinear, KZ_BAYER_BILINEAR)->Apply(frame_sizes);
BENCHMARK_CAPTURE(BM_BayerToRGBP3, replication, KZ_BAYER_REPLICATION)->Apply(frame_sizes);
BENCHMARK(BM_MemcpyRawFrame)->Apply(frame_sizes);

}  // namespace

BENCHMARK_MAIN();
