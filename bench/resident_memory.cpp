// Resident memory of idle frame blocks: what 1 and 16 cameras' double buffers cost before a frame arrives.
//
// Allocates the blocks as the managers do (CVFEDualBuffer's 30 MiB block,
// and as many plain 30 MiB blocks for a capture job's snap buffers) and
// prints the process's resident set before and after, from /proc/self/status.
#include "kzsdk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

long resident_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::atol(line + 6);
        }
    }
    std::fclose(f);
    return kib;
}

}  // namespace

int main() {
    constexpr int kSnapBlockBytes = 31457280;
    std::printf("| idle managers' blocks | resident before | resident after | per manager |\n|---|---:|---:|---:|\n");
    for (int managers : {1, 16}) {
        const long before = resident_kib();
        std::vector<std::unique_ptr<CVFEDualBuffer>> buffers;
        std::vector<Ipp8u*> snapBlocks;
        for (int i = 0; i < managers; ++i) {
            buffers.push_back(std::make_unique<CVFEDualBuffer>());
            snapBlocks.push_back(ippsMalloc_8u(kSnapBlockBytes));
        }
        const long after = resident_kib();
        std::printf("| %d x (double buffer + 30 MiB block) | %.1f MiB | %.1f MiB | %.2f MiB |\n", managers,
                    before / 1024.0, after / 1024.0, (after - before) / 1024.0 / managers);
        for (Ipp8u* block : snapBlocks) ippsFree(block);
    }
    return 0;
}
