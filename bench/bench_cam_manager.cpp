// Sixteen cameras live in one process, each through its own camera manager,
// as a multi-camera viewer runs them.
//
// Every simulated camera delivers 1280 x 1024 frames with a 10 ms frame
// clock (100 frames/s). Each iteration runs all managers live until every
// one has displayed kShown frames and reports the frames displayed per
// second per camera and in total, the process's CPU time per displayed frame,
// and the resident memory the managers added (counted once, before the
// first iteration, with every manager created and idle, and again after the
// runs).
#include "kzsdk.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 16;
constexpr int kShown = 30;

double resident_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Argument: bit depth.
void BM_SixteenCamerasLive(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    KZSim_ResetBus();
    for (int i = 0; i < kCameras; ++i) {
        KZSim_PlugModel(i, KZ_MODEL_VOLE_COLOR);
        KZSim_SetFrameClock(i, 10000, 0);
    }
    // The camera objects report every setting; keep the report readable.
    KZU_OpenLogFile("/dev/null");

    const double before = resident_mib();
    std::vector<std::unique_ptr<CORVCamManager>> managers;
    kzbench::FrameCounter sink;
    for (int i = 0; i < kCameras; ++i) {
        tagKZUCConfig config{};
        KZU_ReadConfig("/nonexistent/kz.cfg", &config, KZ_MODEL_VOLE_COLOR);
        config.cameraConfig.width = 1280;
        config.cameraConfig.height = 1024;
        config.cameraConfig.bitDepth = depth;
        config.runStatus.colorMode = KZ_COLOR_MODE_COLOR;
        config.runStatus.snapMode = KZ_SNAP_MODE_SYNC;
        managers.push_back(std::make_unique<CORVCamManager>(&sink));
        managers.back()->CreateCamera(true, nullptr, &config);
    }
    const double idle = resident_mib();

    double cpu = 0;
    long long shown = 0;
    for (auto _ : state) {
        // The colour stage prints two lines per pass.
        const kzbench::QuietStdout quiet;
        const int start = sink.shown();
        const double cpu0 = kzbench::process_cpu_seconds();
        const auto begin = std::chrono::steady_clock::now();
        for (auto& m : managers) m->Ctrl_StartLive();
        sink.wait_for(start + kCameras * kShown);
        const auto end = std::chrono::steady_clock::now();
        for (auto& m : managers) m->Ctrl_StopLive();
        cpu += kzbench::process_cpu_seconds() - cpu0;
        shown += sink.shown() - start;
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    const double live = resident_mib();
    managers.clear();
    KZU_CloseLogFile();
    KZSim_ResetBus();

    state.counters["shown/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    state.counters["shown/s/camera"] =
        benchmark::Counter(static_cast<double>(shown) / kCameras, benchmark::Counter::kIsRate);
    state.counters["cpu_ms/frame"] = shown > 0 ? 1e3 * cpu / static_cast<double>(shown) : 0;
    state.counters["MiB/idle_manager"] = (idle - before) / kCameras;
    state.counters["MiB/live_manager"] = (live - before) / kCameras;
}
BENCHMARK(BM_SixteenCamerasLive)
    ->ArgName("depth")
    ->Arg(8)
    ->Arg(12)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
