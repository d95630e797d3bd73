// Live capture throughput: a simulated camera whose frames take no time, the
// capture job and the pipeline's display thread, as a viewer runs them.
//
// Each iteration runs live display until kShown frames have been displayed
// and reports, per second of that run, the frames the job handed over and
// the frames the display showed, the share handed over but never shown, and
// the process's CPU time per handed-over frame. The simulator renders every
// frame (its own cost, BM_SimulatorRender, is the floor of the capture side);
// the synchronous hand-over itself moves pointers only, so its cost per frame
// must not grow with the frame.
#include "kzsdk.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kIndex = 5;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kShown = 120;

void plug_fast_camera() {
    tagKZSimCamera sim;
    KZSim_DefaultCamera(7, &sim);
    sim.sensorWidth = kWidth;
    sim.sensorHeight = kHeight;
    sim.framePeriodUs = 0;
    sim.noise = 0;
    KZSim_Plug(kIndex, &sim);
}

// Arguments: bit depth, streaming (0 or 1).
void BM_LiveDisplay(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const bool streaming = state.range(1) != 0;
    plug_fast_camera();

    CKZUSB0000 camera(kIndex);
    tagKZU_CameraConfig config = camera.GetCameraConfig();
    config.width = kWidth;
    config.height = kHeight;
    config.bitDepth = depth;
    config.subsample = 1;
    camera.SetCameraConfig(config);
    camera.Open();
    camera.Format();

    CVFEDualBuffer db;
    CKZUSBCaptureJob job;
    CKZImagingPipeline pipeline;
    kzbench::FrameCounter sink;
    tagKZU_ImagingProfile profile{};
    tagKZU_ImagingConfig imaging{};
    tagKZU_RunStatus status{};
    status.colorMode = KZ_COLOR_MODE_MONO;
    status.snapMode = streaming ? KZ_SNAP_MODE_STREAM : KZ_SNAP_MODE_SYNC;

    long long handed = 0;
    long long shown = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The buffering thread prints one line per frame.
        const kzbench::QuietStdout quiet;
        db.setup(kWidth, kHeight, depth);
        db.m_bDescramble12b = streaming && depth > 8 ? 1 : 0;
        job.init(&camera, &db, streaming ? 1 : 0, &sink);
        pipeline.init(config, profile, imaging, status, &sink, &db, &profile, nullptr);
        sink.reset();
        const double cpu0 = kzbench::process_cpu_seconds();
        const auto begin = std::chrono::steady_clock::now();
        job.Start_Live();
        pipeline.Start_Live();
        const int seen = sink.wait_for(kShown);
        const int taken = camera.m_nSnapCount.load();
        const auto end = std::chrono::steady_clock::now();
        job.Stop_Live();
        pipeline.Stop_Live();
        cpu += kzbench::process_cpu_seconds() - cpu0;
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        handed += taken;
        shown += seen;
    }
    pipeline.exit();
    camera.Close();

    state.counters["handed/s"] = benchmark::Counter(static_cast<double>(handed), benchmark::Counter::kIsRate);
    state.counters["shown/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    state.counters["never_shown"] = handed > 0 ? static_cast<double>(handed - shown) / handed : 0;
    state.counters["cpu_ms/frame"] = handed > 0 ? 1e3 * cpu / handed : 0;
}
BENCHMARK(BM_LiveDisplay)
    ->ArgNames({"depth", "stream"})
    ->Args({8, 0})
    ->Args({12, 0})
    ->Args({8, 1})
    ->Args({12, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the simulator spends on one frame: the floor of the capture side.
void BM_SimulatorRender(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    plug_fast_camera();
    std::vector<BYTE> frame(static_cast<std::size_t>(kWidth) * kHeight * 2);
    unsigned n = 0;
    for (auto _ : state) {
        KZSim_RenderFrame(kIndex, kWidth, kHeight, depth, 0, n++, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_SimulatorRender)->ArgName("depth")->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
