// Benchmarks of the frame files: raw save and load, the BMP writers and the pointer-validity check.
#include "kzfiles.h"
#include "kzimage.h"
#include "kzimageops.h"
#include "kzplatform_file.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

std::string scratch_path(const char* name) {
    const std::string file = "kzsdk-bench-" + std::to_string(::getpid()) + name;
    return (std::filesystem::temp_directory_path() / file).string();
}

void BM_SaveBinFile12Bit(benchmark::State& state) {
    tagKZMonoImage image = {kWidth, kHeight, 0, 12, nullptr};
    KZ_AllocMonoImage(&image);
    const std::string path = scratch_path("-save.bin");
    for (auto _ : state) benchmark::DoNotOptimize(KZ_SaveBinFile(&image, path.c_str()));
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    std::filesystem::remove(path);
    KZ_FreeMonoImage(&image);
}
BENCHMARK(BM_SaveBinFile12Bit)->Unit(benchmark::kMillisecond);

void BM_LoadBinFile12Bit(benchmark::State& state) {
    tagKZMonoImage image = {kWidth, kHeight, 0, 12, nullptr};
    KZ_AllocMonoImage(&image);
    const std::string path = scratch_path("-load.bin");
    KZ_SaveBinFile(&image, path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(KZ_LoadBinFile(path.c_str(), &image));
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    std::filesystem::remove(path);
    KZ_FreeMonoImage(&image);
}
BENCHMARK(BM_LoadBinFile12Bit)->Unit(benchmark::kMillisecond);

void BM_SaveAsBmpColor(benchmark::State& state) {
    tagKZColorImage image = {kWidth, kHeight, 0, 8, {}, 0};
    KZ_AllocColorImage(&image);
    const std::string path = scratch_path("-colour.bmp");
    for (auto _ : state) benchmark::DoNotOptimize(KZ_SaveAsBmp_Color(&image, path.c_str()));
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
    std::filesystem::remove(path);
    KZ_FreeColorImage(&image);
}
BENCHMARK(BM_SaveAsBmpColor)->Unit(benchmark::kMillisecond);

void BM_SaveAsBmpMono(benchmark::State& state) {
    tagKZMonoImage image = {kWidth, kHeight, 0, 8, nullptr};
    KZ_AllocMonoImage(&image);
    const std::string path = scratch_path("-mono.bmp");
    for (auto _ : state) benchmark::DoNotOptimize(KZ_SaveAsBmp_Mono(&image, path.c_str()));
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
    std::filesystem::remove(path);
    KZ_FreeMonoImage(&image);
}
BENCHMARK(BM_SaveAsBmpMono)->Unit(benchmark::kMillisecond);

// The check costs one pass over the process's mapping list, whatever the size of the range.
void BM_IsWritableMemory(benchmark::State& state) {
    tagKZMonoImage image = {kWidth, kHeight, 0, 12, nullptr};
    KZ_AllocMonoImage(&image);
    const auto bytes = static_cast<std::size_t>(image.pitch) * kHeight;
    for (auto _ : state) benchmark::DoNotOptimize(kz::platform::is_writable_memory(image.data, bytes));
    KZ_FreeMonoImage(&image);
}
BENCHMARK(BM_IsWritableMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
