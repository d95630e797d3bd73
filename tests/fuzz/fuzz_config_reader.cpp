// libFuzzer target: the configuration reader on arbitrary file contents.
#include "kzreader.h"

#include "kzlogstream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// The reader takes a path, so every input goes through one private file.
std::string g_path;

void remove_input_file() { std::remove(g_path.c_str()); }

// A broken invariant is a finding: stop the way a crash would.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kz_fuzz_config_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    ::close(fd);
    g_path = pattern;
    std::atexit(remove_input_file);
    // The log of every read would drown the fuzzer's own output.
    KZU_OpenLogFile("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The first byte also picks the model, so that the fix-ups are reached;
    // the reader still sees the whole input.
    const int model = size > 0 ? data[0] % 18 : 0;
    tagKZUCConfig config;
    std::memset(&config, 0xa5, sizeof config);
    check(KZU_ReadConfig(g_path.c_str(), &config, static_cast<KZCameraModel>(model)) == KZ_SUCCESS);

    check(config.totalImagingProfiles >= 0 && config.totalImagingProfiles <= 16);
    check(config.initVRUsed >= 0 && config.initVRUsed <= 32);
    check(config.activeImagingProfile >= 0);
    check(config.activeImagingProfile < (config.totalImagingProfiles > 0 ? config.totalImagingProfiles : 1));
    for (int k = 0; k < (config.totalImagingProfiles > 0 ? config.totalImagingProfiles : 1); ++k) {
        check(std::memchr(config.imagingProfiles[k].description, '\0', 64) != nullptr);
    }
    return 0;
}
