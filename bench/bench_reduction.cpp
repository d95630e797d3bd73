// Benchmarks of the mono and colour bit reductions on camera-sized frames,
// beside a plain copy of the same source.
#include "kzbitreduction.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Every buffer, pitch and pixel count below derives from these two, so changing them here resizes
// all the benchmarks.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// A source of 12-bit samples in two-byte words without row padding.
struct Source {
    std::vector<std::uint16_t> samples;

    // The generator's fixed seed gives the same samples in every run, and the mask keeps the low
    // 12 bits, 0 to 4095.
    explicit Source(int channels) : samples(static_cast<size_t>(kWidth) * kHeight * channels) {
        std::mt19937 rng(1);
        for (auto& s : samples) {
            s = static_cast<std::uint16_t>(rng() & 0xFFF);
        }
    }
    // The image records take byte pointers. The pointer stays valid as long as the vector is
    // neither resized nor destroyed, so the Source must outlive the records.
    unsigned char* data() { return reinterpret_cast<unsigned char*>(samples.data()); }
    size_t bytes() const { return samples.size() * sizeof(std::uint16_t); }
};

// bytesMoved counts bytes read plus bytes written, so a copy and a reduction are compared by their
// memory traffic. The pixel rate depends on the frame alone.
void set_counters(benchmark::State& state, size_t bytesMoved) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesMoved));
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations(),
                                                  benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

// Argument: channels of the source (1 mono, 3 colour).
void BM_CopySource(benchmark::State& state) {
    Source source(static_cast<int>(state.range(0)));
    std::vector<unsigned char> copy(source.bytes());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.bytes());
        benchmark::ClobberMemory();
    }
    set_counters(state, 2 * source.bytes());
}

// Two-byte samples go in and one-byte samples come out: 2621440 bytes read and 1310720 written,
// 3932160 per iteration. The pitches are in bytes, hence 2 * kWidth for the source.
void BM_BitReductionMono(benchmark::State& state) {
    Source source(1);
    std::vector<unsigned char> reduced(static_cast<size_t>(kWidth) * kHeight);
    const tagKZMonoImage from{kWidth, kHeight, 2 * kWidth, 12, source.data()};
    tagKZMonoImage to{kWidth, kHeight, kWidth, 8, reduced.data()};
    for (auto _ : state) {
        KZ_BitReduction_Mono(&from, &to, 0);
        benchmark::ClobberMemory();
    }
    set_counters(state, source.bytes() + reduced.size());
}

// Argument: planar flag.
void BM_BitReductionColor(benchmark::State& state) {
    const int planar = static_cast<int>(state.range(0));
    Source source(3);
    std::vector<unsigned char> reduced(static_cast<size_t>(kWidth) * kHeight * 3);
    tagKZColorImage from{kWidth, kHeight, 0, 12, {source.data(), nullptr, nullptr}, planar};
    tagKZColorImage to{kWidth, kHeight, 0, 8, {reduced.data(), nullptr, nullptr}, planar};
    // The pitch has to be set before the plane pointers, which are computed from it. Source planes
    // start at 0, 2621440 and 5242880 bytes; the reduced planes at half those offsets.
    if (planar) {
        from.pitch = 2 * kWidth;
        to.pitch = kWidth;
        for (int k = 1; k < 3; ++k) {
            from.planes[k] = from.planes[0] + static_cast<size_t>(k) * kHeight * from.pitch;
            to.planes[k] = to.planes[0] + static_cast<size_t>(k) * kHeight * to.pitch;
        }
    } else {
        // Interleaved pixels take six bytes before and three after the reduction; the second and
        // third plane pointers stay null.
        from.pitch = 6 * kWidth;
        to.pitch = 3 * kWidth;
    }
    for (auto _ : state) {
        KZ_BitReduction_Color(&from, &to, 0);
        benchmark::ClobberMemory();
    }
    set_counters(state, source.bytes() + reduced.size());
}

BENCHMARK(BM_CopySource)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitReductionMono)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitReductionColor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
