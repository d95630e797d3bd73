// Benchmarks of the colour processing and white balance on camera-sized interleaved images.
#include "kzcolor.h"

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

// An interleaved image of a camera scene's levels (8 or 12 significant bits)
// and a second buffer of the same size.
struct Images {
    std::size_t bytes;
    Buffer pixels;
    Buffer spare;
    tagKZColorImage rec{};

    Images(int width, int height, int bitDepth) {
        const int sampleBytes = bitDepth == 8 ? 1 : 2;
        const int pitch = 3 * width * sampleBytes;
        bytes = static_cast<std::size_t>(pitch) * height;
        const std::size_t rounded = (bytes + 63) / 64 * 64;
        pixels.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, rounded)));
        spare.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, rounded)));
        std::mt19937 rng(1);
        for (std::size_t i = 0; i < bytes; i += sampleBytes) {
            const unsigned v = 64 + rng() % (bitDepth == 8 ? 160 : 2600);
            std::memcpy(pixels.get() + i, &v, sampleBytes);
        }
        std::memset(spare.get(), 0, bytes);
        rec = {width, height, pitch, bitDepth, {pixels.get(), nullptr, nullptr}, 0};
    }
};

void set_counters(benchmark::State& state) {
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.range(1) * state.iterations(),
                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

Images images_for(const benchmark::State& state) {
    return Images(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
}

// The pipeline's colour set-up: saturation 1.3, RGB gains, global gain and
// offset, white-balance gains as given. The passes cost the same for any
// pixels, so repeated in-place calls need no restore.
void BM_ColorProcessing(benchmark::State& state) {
    Images img = images_for(state);
    float matrix[9];
    KZ_BuildColorMatrix(1.3f, matrix);
    const float rgbGains[3] = {1.1f, 1.0f, 1.4f};
    for (auto _ : state) {
        float wbGains[3] = {1.25f, 1.0f, 1.6f};
        benchmark::DoNotOptimize(
            KZ_ColorProcessing(&img.rec, nullptr, matrix, rgbGains, 1.05f, 2, wbGains, KZ_WB_NONE));
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

// Arguments after the method: width, height, bit depth.
void BM_AutoWhiteBalance(benchmark::State& state, KZWhiteBalanceAlgorithm method) {
    Images img = images_for(state);
    for (auto _ : state) {
        float gains[3] = {1, 1, 1};
        KZ_CalculateAutoWhiteBalance(&img.rec, gains, method);
        benchmark::DoNotOptimize(gains);
    }
    set_counters(state);
}

// Gains of 1 keep the image as it is from call to call.
void BM_ApplyWhiteBalanceGains(benchmark::State& state) {
    Images img = images_for(state);
    const float gains[3] = {1.0f, 1.0f, 1.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(KZ_ApplyWhiteBalanceGains(&img.rec, gains));
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

// The floor: one read and one write of the image.
void BM_MemcpyColorImage(benchmark::State& state) {
    Images img = images_for(state);
    for (auto _ : state) {
        std::memcpy(img.spare.get(), img.pixels.get(), img.bytes);
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "bits"});
    for (int bits : {8, 12}) {
        b->Args({1280, 1024, bits});
        b->Args({2592, 1944, bits});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ColorProcessing)->Apply(frame_sizes);
BENCHMARK_CAPTURE(BM_AutoWhiteBalance, grey_world, KZ_WB_GREY_WORLD)->Apply(frame_sizes);
BENCHMARK_CAPTURE(BM_AutoWhiteBalance, mid_range, KZ_WB_MID_RANGE)->Apply(frame_sizes);
BENCHMARK(BM_ApplyWhiteBalanceGains)->Apply(frame_sizes);
BENCHMARK(BM_MemcpyColorImage)->Apply(frame_sizes);

}  // namespace

BENCHMARK_MAIN();
