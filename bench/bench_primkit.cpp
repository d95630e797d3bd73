// Throughput of the hot image primitives on camera frame sizes, beside memcpy of the same bytes.
#include "primkit.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Frame sizes of the sensors: 1280 x 1024 and 2592 x 1944.
void frame_sizes(benchmark::internal::Benchmark* b) { b->Args({1280, 1024})->Args({2592, 1944}); }

// Fills n samples from a 32-bit linear congruential generator with a fixed seed, so repeated runs,
// and calls with the same arguments, work on the same data. Values lie in 0..maxValue before the
// cast to T; a larger maxValue than T can hold wraps, so 4095 with Ipp8u keeps the low eight bits.
template <typename T>
std::vector<T> pattern(std::size_t n, int maxValue) {
    std::vector<T> v(n);
    std::uint32_t s = 12345;
    for (auto& x : v) {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus the generator needs.
        s = s * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. The first state is 87628868, or 342300 after the shift,
        // which gives 28 for a maxValue of 255 and 2332 for 4095.
        x = static_cast<T>((s >> 8) % static_cast<std::uint32_t>(maxValue + 1));
    }
    return v;
}

// A saturation matrix with the gains pass's half offset: the pipeline's shape of twist.
const Ipp32f kTwist[3][4] = {
    {1.701f, -0.587f, -0.114f, 0.5f}, {-0.299f, 1.413f, -0.114f, 0.5f}, {-0.299f, -0.587f, 1.886f, 0.5f}};

// Call this after the timing loop, when iterations() holds the final count. The callers pass the
// bytes of one side of the operation, not reads plus writes, so their rates can be set beside
// BM_Memcpy's.
void set_bytes(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
}

// The baseline for the other rates: a contiguous copy with no row steps. Both buffers are written
// when they are constructed, so first-touch page faults fall outside the loop.
void BM_Memcpy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0) * state.range(1)) * state.range(2);
    std::vector<Ipp8u> src(bytes, 1);
    std::vector<Ipp8u> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        // Makes the compiler assume that memory is read here; without it the copies into a buffer
        // nobody reads could be dropped.
        benchmark::ClobberMemory();
    }
    set_bytes(state, bytes);
}
// Third argument: bytes per pixel, matching the 8u C1, 16-bit C1, 8u C3 and 16u C3 images below.
BENCHMARK(BM_Memcpy)->ArgsProduct({{1280, 2592}, {1024, 1944}, {1, 2, 3, 6}});

// The primitive is a template argument, so one body serves both depths and the call target is
// fixed at compile time. The image is not restored between iterations, which keeps a copy out of
// the timing: from the second iteration on, the twist works on its own output.
template <typename T, IppStatus (*Twist)(T*, int, IppiSize, const Ipp32f[3][4])>
void BM_TwistC3InPlace(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    // Steps are in bytes, not samples: a row 1280 wide takes 3840 bytes in 8u and 7680 in 16u.
    const int step = size.width * 3 * static_cast<int>(sizeof(T));
    // Two-byte samples stop at 4095, a 12-bit range held in 16-bit words.
    auto image = pattern<T>(static_cast<std::size_t>(size.width) * 3 * size.height, sizeof(T) == 1 ? 255 : 4095);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Twist(image.data(), step, size, kTwist));
        benchmark::ClobberMemory();
    }
    set_bytes(state, static_cast<std::size_t>(step) * size.height);
}
// Name replaces the template expression in the report with the primitive's own name, and Apply
// registers one run for each frame size.
BENCHMARK(BM_TwistC3InPlace<Ipp8u, ippiColorTwist32f_8u_C3IR>)->Name("BM_Twist_8u_C3IR")->Apply(frame_sizes);
BENCHMARK(BM_TwistC3InPlace<Ipp16u, ippiColorTwist32f_16u_C3IR>)->Name("BM_Twist_16u_C3IR")->Apply(frame_sizes);

// The out-of-place form: src is const and stays the same, so every iteration twists identical
// input, unlike the in-place variant above.
template <typename T, IppStatus (*Twist)(const T*, int, T*, int, IppiSize, const Ipp32f[3][4])>
void BM_TwistC3(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const int step = size.width * 3 * static_cast<int>(sizeof(T));
    const auto src = pattern<T>(static_cast<std::size_t>(size.width) * 3 * size.height, sizeof(T) == 1 ? 255 : 4095);
    std::vector<T> dst(src.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Twist(src.data(), step, dst.data(), step, size, kTwist));
        benchmark::ClobberMemory();
    }
    set_bytes(state, static_cast<std::size_t>(step) * size.height);
}
BENCHMARK(BM_TwistC3<Ipp8u, ippiColorTwist32f_8u_C3R>)->Name("BM_Twist_8u_C3R")->Apply(frame_sizes);
BENCHMARK(BM_TwistC3<Ipp16u, ippiColorTwist32f_16u_C3R>)->Name("BM_Twist_16u_C3R")->Apply(frame_sizes);

// The planar form keeps its three planes back to back in one vector and passes their start
// addresses. The step covers one plane's row, a third of the interleaved step.
template <typename T, IppStatus (*Twist)(T* const[3], int, IppiSize, const Ipp32f[3][4])>
void BM_TwistP3InPlace(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::size_t plane = static_cast<std::size_t>(size.width) * size.height;
    auto image = pattern<T>(3 * plane, sizeof(T) == 1 ? 255 : 4095);
    T* const planes[3] = {image.data(), image.data() + plane, image.data() + 2 * plane};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Twist(planes, size.width * static_cast<int>(sizeof(T)), size, kTwist));
        benchmark::ClobberMemory();
    }
    set_bytes(state, 3 * plane * sizeof(T));
}
BENCHMARK(BM_TwistP3InPlace<Ipp8u, ippiColorTwist32f_8u_IP3R>)->Name("BM_Twist_8u_IP3R")->Apply(frame_sizes);
BENCHMARK(BM_TwistP3InPlace<Ipp16u, ippiColorTwist32f_16u_IP3R>)->Name("BM_Twist_16u_IP3R")->Apply(frame_sizes);

// Copies between padded steps, the shape of a row copy that cannot be one memcpy.
template <typename T, IppStatus (*Copy)(const T*, int, T*, int, IppiSize)>
void BM_CopyC1(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const int srcStep = size.width * static_cast<int>(sizeof(T));
    // The 64 extra bytes leave a gap after each destination row, so the rows are not contiguous.
    // For 16s at width 1280 the steps are 2560 and 2624 bytes.
    const int dstStep = srcStep + 64;
    const auto src = pattern<T>(static_cast<std::size_t>(size.width) * size.height, 4095);
    // Allocated in bytes because the step is counted in bytes; the padding is included here but
    // left out of the throughput below.
    std::vector<Ipp8u> dst(static_cast<std::size_t>(dstStep) * size.height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Copy(src.data(), srcStep, reinterpret_cast<T*>(dst.data()), dstStep, size));
        benchmark::ClobberMemory();
    }
    set_bytes(state, static_cast<std::size_t>(srcStep) * size.height);
}
BENCHMARK(BM_CopyC1<Ipp8u, ippiCopy_8u_C1R>)->Name("BM_Copy_8u_C1R")->Apply(frame_sizes);
BENCHMARK(BM_CopyC1<Ipp16s, ippiCopy_16s_C1R>)->Name("BM_Copy_16s_C1R")->Apply(frame_sizes);

// Throughput counts the whole frame, including samples the mask leaves out, so the rate is per
// frame scanned rather than per byte stored.
template <typename T, IppStatus (*Copy)(const T*, int, T*, int, IppiSize, const Ipp8u*, int)>
void BM_CopyMasked(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const int step = size.width * static_cast<int>(sizeof(T));
    const std::size_t n = static_cast<std::size_t>(size.width) * size.height;
    const auto src = pattern<T>(n, 4095);
    // Mask bytes are 0 or 1. Both patterns start from the same seed, so a mask byte equals the low
    // bit of its source sample: the first sample, 2332, gets mask 0. The mask has one byte per
    // pixel, so its step is the width for either depth.
    const auto mask = pattern<Ipp8u>(n, 1);
    std::vector<T> dst(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Copy(src.data(), step, dst.data(), step, size, mask.data(), size.width));
        benchmark::ClobberMemory();
    }
    set_bytes(state, n * sizeof(T));
}
BENCHMARK(BM_CopyMasked<Ipp8u, ippiCopy_8u_C1MR>)->Name("BM_Copy_8u_C1MR")->Apply(frame_sizes);
BENCHMARK(BM_CopyMasked<Ipp16s, ippiCopy_16s_C1MR>)->Name("BM_Copy_16s_C1MR")->Apply(frame_sizes);

// Gathers three consecutive planes into one interleaved image. Source steps span one plane's row
// and the destination step is three times that; the two buffers have equal size.
template <typename T, IppStatus (*Interleave)(const T* const[3], int, T*, int, IppiSize)>
void BM_Interleave(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::size_t plane = static_cast<std::size_t>(size.width) * size.height;
    const auto src = pattern<T>(3 * plane, 255);
    const T* const planes[3] = {src.data(), src.data() + plane, src.data() + 2 * plane};
    std::vector<T> dst(3 * plane);
    const int step = size.width * static_cast<int>(sizeof(T));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Interleave(planes, step, dst.data(), 3 * step, size));
        benchmark::ClobberMemory();
    }
    set_bytes(state, 3 * plane * sizeof(T));
}
BENCHMARK(BM_Interleave<Ipp8u, ippiCopy_8u_P3C3R>)->Name("BM_Copy_8u_P3C3R")->Apply(frame_sizes);
BENCHMARK(BM_Interleave<Ipp16s, ippiCopy_16s_P3C3R>)->Name("BM_Copy_16s_P3C3R")->Apply(frame_sizes);

// Treats the frame as one run of len samples without rows or steps; the larger size gives 5038848,
// well within int. The reference holds 0 to 64 and is subtracted in place, with a scale factor of
// 0, which leaves the difference unscaled.
template <typename T, IppStatus (*Sub)(const T*, T*, int, int)>
void BM_Sub(benchmark::State& state) {
    const int len = static_cast<int>(state.range(0) * state.range(1));
    const auto reference = pattern<T>(static_cast<std::size_t>(len), 64);
    const auto frame = pattern<T>(static_cast<std::size_t>(len), sizeof(T) == 1 ? 255 : 4095);
    auto image = frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sub(reference.data(), image.data(), len, 0));
        benchmark::ClobberMemory();
    }
    set_bytes(state, static_cast<std::size_t>(len) * sizeof(T));
}
BENCHMARK(BM_Sub<Ipp8u, ippsSub_8u_ISfs>)->Name("BM_Sub_8u_ISfs")->Apply(frame_sizes);
BENCHMARK(BM_Sub<Ipp16s, ippsSub_16s_ISfs>)->Name("BM_Sub_16s_ISfs")->Apply(frame_sizes);

// The samples lie in 0..4095 and the threshold is 0, so none is below it. The image therefore
// keeps its values and every iteration does the same work although it runs in place.
void BM_Threshold(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    auto image = pattern<Ipp16s>(static_cast<std::size_t>(size.width) * size.height, 4095);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ippiThreshold_LT_16s_C1IR(image.data(), size.width * 2, size, 0));
        benchmark::ClobberMemory();
    }
    set_bytes(state, image.size() * 2);
}
BENCHMARK(BM_Threshold)->Name("BM_Threshold_LT_16s_C1IR")->Apply(frame_sizes);

// Channels sets only the row length; the primitive passed in must have the same channel count.
template <typename T, int Channels, IppStatus (*Mean)(const T*, int, IppiSize, Ipp64f*)>
void BM_Mean(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const int step = size.width * Channels * static_cast<int>(sizeof(T));
    const auto image = pattern<T>(static_cast<std::size_t>(size.width) * Channels * size.height, 4095);
    // Room for three channel means; the one-channel primitives fill just the first.
    Ipp64f mean[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Mean(image.data(), step, size, mean));
        // The result is this small array rather than an image, so it is the array that has to be
        // kept alive here.
        benchmark::DoNotOptimize(mean);
    }
    set_bytes(state, static_cast<std::size_t>(step) * size.height);
}
BENCHMARK(BM_Mean<Ipp8u, 1, ippiMean_8u_C1R>)->Name("BM_Mean_8u_C1R")->Apply(frame_sizes);
BENCHMARK(BM_Mean<Ipp16s, 1, ippiMean_16s_C1R>)->Name("BM_Mean_16s_C1R")->Apply(frame_sizes);
BENCHMARK(BM_Mean<Ipp8u, 3, ippiMean_8u_C3R>)->Name("BM_Mean_8u_C3R")->Apply(frame_sizes);
BENCHMARK(BM_Mean<Ipp16s, 3, ippiMean_16s_C3R>)->Name("BM_Mean_16s_C3R")->Apply(frame_sizes);

// Reversing the channel order is its own inverse: two iterations bring the image back, so it needs
// no restore.
void BM_SwapChannels(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    auto image = pattern<Ipp8u>(static_cast<std::size_t>(size.width) * 3 * size.height, 255);
    const int order[3] = {2, 1, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ippiSwapChannels_8u_C3IR(image.data(), size.width * 3, size, order));
        benchmark::ClobberMemory();
    }
    set_bytes(state, image.size());
}
BENCHMARK(BM_SwapChannels)->Name("BM_SwapChannels_8u_C3IR")->Apply(frame_sizes);

// The packed 4:2:2 source takes two bytes per pixel, since two neighbouring pixels share one Cb
// and one Cr, while the RGB output takes three. Both frame widths are even, so the pairs come out
// whole. The rate counts output bytes.
void BM_CbYCr422ToRgb(benchmark::State& state) {
    const IppiSize size = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const auto src = pattern<Ipp8u>(static_cast<std::size_t>(size.width) * 2 * size.height, 255);
    std::vector<Ipp8u> dst(static_cast<std::size_t>(size.width) * 3 * size.height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ippiCbYCr422ToRGB_8u_C2C3R(src.data(), size.width * 2, dst.data(), size.width * 3, size));
        benchmark::ClobberMemory();
    }
    set_bytes(state, dst.size());
}
BENCHMARK(BM_CbYCr422ToRgb)->Name("BM_CbYCr422ToRGB_8u_C2C3R")->Apply(frame_sizes);

}  // namespace

// Supplies main, which parses the library's command-line flags and runs the benchmarks registered
// above during static initialisation.
BENCHMARK_MAIN();
