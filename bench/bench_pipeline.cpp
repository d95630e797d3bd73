// Passes per second of the imaging pipeline's chains on one thread, beside a
// plain copy of the frame.
//
// Each pass fetches a freshly handed-over frame (the hand-over, a frame copy,
// is not timed) and runs the whole chain in the caller's thread, as a single
// snap does. The colour stages print two lines per pass: standard output goes
// to a temporary file for the run, as it would from a viewer, and the report
// to the original standard output.
#include "kzsdk.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 12-bit RGGB scene: smooth gradients, texture, a little noise and a hot
// pixel every 20000 or so; the black reference holds 32 to 63.
struct Scene {
    std::vector<std::uint16_t> raw12;
    std::vector<std::uint16_t> black12;
    std::vector<std::uint8_t> raw8;

    Scene(int w, int h) : raw12(std::size_t(w) * h), black12(raw12.size()), raw8(raw12.size()) {
        std::uint32_t seed = 0x12345678u;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double v =
                    0.45 + 0.25 * std::sin(x * 0.0131 + y * 0.0071) + 0.15 * std::sin(x * 0.113) * std::cos(y * 0.097);
                const double gain = (y & 1) == 0 ? ((x & 1) == 0 ? 0.8 : 1.0) : ((x & 1) == 0 ? 1.0 : 0.6);
                const double noise = (static_cast<int>(next() % 2001) - 1000) * 0.00003;
                long level = std::lround((v * gain + noise) * 4095.0);
                if (next() % 20000 == 0) level = 4095;
                level = std::min(4095L, std::max(0L, level));
                const std::size_t i = std::size_t(y) * w + x;
                raw12[i] = static_cast<std::uint16_t>(level);
                raw8[i] = static_cast<std::uint8_t>(level >> 4);
                black12[i] = static_cast<std::uint16_t>(32 + next() % 32);
            }
        }
    }
};

// The copy writer's hand-over: the frame into the buffer the display does not own.
void hand_over(CVFEDualBuffer& db, const void* frame, std::size_t bytes) {
    db.m_Lock.Lock();
    std::memcpy(db.m_pBuffer[db.m_nIndex ^ 1], frame, bytes);
    db.m_bRefresh = true;
    db.m_Lock.Unlock();
    db.m_NewFrameEvent.SetEvent();
}

tagKZU_ImagingProfile colour_profile() {
    tagKZU_ImagingProfile profile{};
    for (int i = 0; i < 3; ++i) {
        profile.saturationMatrix[i][i] = 1.0f;
        profile.whiteBalanceGains[i] = 1.0f;
    }
    profile.rgbGains[0] = 1.1f;
    profile.rgbGains[1] = 1.0f;
    profile.rgbGains[2] = 1.4f;
    profile.globalGain = 1.05f;
    profile.globalOffset = 2;
    profile.saturationFactor = 1.3f;
    profile.bayerPhase = KZ_BAYER_PHASE_2;
    profile.bayerInterpAlgo = KZ_BAYER_BILINEAR;
    profile.whiteBalanceAlgo = KZ_WB_GREY_WORLD;
    return profile;
}

// One pipeline bound to its own double buffer, with black-reference
// subtraction and deviant-pixel correction on (the list found in the first pass).
struct Bench {
    std::unique_ptr<CVFEDualBuffer> db = std::make_unique<CVFEDualBuffer>();
    std::unique_ptr<CKZImagingPipeline> pipeline = std::make_unique<CKZImagingPipeline>();
    tagKZU_ImagingProfile cameraProfile = colour_profile();
    tagKZU_ImagingConfig imagingConfig{1, 50000, KZ_DPC_ALGO_1, 1};
    const void* frame = nullptr;
    std::size_t frameBytes = 0;

    Bench(const Scene& scene, int w, int h, int depth, KZColorMode mode, bool descramble) {
        db->setup(w, h, depth);
        db->m_bDescramble12b = descramble ? 1 : 0;
        tagKZU_CameraConfig camera{};
        camera.width = w;
        camera.height = h;
        camera.bitDepth = depth;
        tagKZU_RunStatus status{mode, descramble ? KZ_SNAP_MODE_STREAM : KZ_SNAP_MODE_SYNC, 0, 0};
        pipeline->init(camera, cameraProfile, imagingConfig, status, nullptr, db.get(), &cameraProfile, nullptr);
        if (depth == 8) {
            frame = scene.raw8.data();
            frameBytes = scene.raw8.size();
            std::vector<std::uint8_t> black8(scene.black12.size());
            for (std::size_t i = 0; i < black8.size(); ++i)
                black8[i] = static_cast<std::uint8_t>(scene.black12[i] >> 4);
            pipeline->set_black_reference(black8.data());
        } else {
            frame = scene.raw12.data();
            frameBytes = 2 * scene.raw12.size();
            pipeline->set_black_reference(reinterpret_cast<const unsigned char*>(scene.black12.data()));
        }
        run_one();  // detects the deviant pixels and warms every image
    }
    ~Bench() { pipeline->exit(); }

    double run_one() {
        hand_over(*db, frame, frameBytes);
        const auto start = std::chrono::steady_clock::now();
        const KZResult result = pipeline->ippl_run();
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        return std::chrono::duration<double>(stop - start).count();
    }
};

void report(benchmark::State& state, int w, int h) {
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MPix/s"] =
        benchmark::Counter(double(state.iterations()) * w * h / 1e6, benchmark::Counter::kIsRate);
}

void run_chain(benchmark::State& state, KZColorMode mode, int depth, bool descramble) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Scene scene(w, h);
    Bench bench(scene, w, h, depth, mode, descramble);
    for (auto _ : state) state.SetIterationTime(bench.run_one());
    report(state, w, h);
}

void BM_ColourPass12(benchmark::State& state) { run_chain(state, KZ_COLOR_MODE_COLOR, 12, false); }
void BM_ColourPass12Descramble(benchmark::State& state) { run_chain(state, KZ_COLOR_MODE_COLOR, 12, true); }
void BM_ColourPass8(benchmark::State& state) { run_chain(state, KZ_COLOR_MODE_COLOR, 8, false); }
void BM_MonoPass12(benchmark::State& state) { run_chain(state, KZ_COLOR_MODE_MONO, 12, false); }
void BM_MonoPass8(benchmark::State& state) { run_chain(state, KZ_COLOR_MODE_MONO, 8, false); }

// The least a pass can cost: one read and one write of the 12-bit frame.
void BM_FrameCopy12(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> source(std::size_t(w) * h, 1), target(source.size(), 0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), 2 * source.size());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, w, h);
}

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 1024})->Args({2592, 1944})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FrameCopy12)->Apply(frame_sizes);
BENCHMARK(BM_ColourPass12)->Apply(frame_sizes);
BENCHMARK(BM_ColourPass12Descramble)->Apply(frame_sizes);
BENCHMARK(BM_ColourPass8)->Apply(frame_sizes);
BENCHMARK(BM_MonoPass12)->Apply(frame_sizes);
BENCHMARK(BM_MonoPass8)->Apply(frame_sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The stages' lines go to a file; the report to where standard output pointed.
    std::fflush(stdout);
    const int original = dup(STDOUT_FILENO);
    std::FILE* lines = std::tmpfile();
    if (original < 0 || lines == nullptr) return 1;
    dup2(fileno(lines), STDOUT_FILENO);
    std::ofstream out("/proc/self/fd/" + std::to_string(original));
    benchmark::ConsoleReporter reporter(isatty(original) ? benchmark::ConsoleReporter::OO_Defaults
                                                         : benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    std::fclose(lines);
    return 0;
}
