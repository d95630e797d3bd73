// Image and signal memory: 64-byte aligned, zero-filled blocks; large ones mapped from zero pages.
#include "primkit.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// 64 bytes is one cache line and the widest vector register, so no kernel
// starts a frame on a split load.
constexpr std::size_t kAlignment = 64;

// Blocks from this size up are private anonymous mappings: the system hands
// their pages out zeroed when they are first touched, so a large block costs
// no memory until it is written (a camera's idle double buffer stays
// virtual) and needs no fill. Smaller blocks come from the heap and are
// cleared there.
constexpr std::size_t kMappedBytes = 256 * 1024;

// A mapped block ends within its last 64 bytes before an inaccessible page,
// so a run past its end faults at once, as the address sanitizer's guard
// zones catch one on the heap.
struct Mapping {
    void* start;
    std::size_t bytes;
};

// Which blocks are mappings, so that the free functions release each block
// the way it came; blocks are allocated and freed a few times per frame
// format, never per frame.
class MappedBlocks {
public:
    void* allocate(std::size_t bytes) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t span = (bytes + page - 1) / page * page;
        const std::size_t total = span + page;
        void* start = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start == MAP_FAILED) {
            return nullptr;
        }
        auto* base = static_cast<unsigned char*>(start);
        const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
        void* block = base + (span - rounded);
        if (mprotect(base + span, page, PROT_NONE) != 0 || !remember(block, {start, total})) {
            munmap(start, total);
            return nullptr;
        }
        return block;
    }

    // False when block is not a mapping of this table.
    bool release(void* block) {
        Mapping mapping;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto it = m_blocks.find(block);
            if (it == m_blocks.end()) {
                return false;
            }
            mapping = it->second;
            m_blocks.erase(it);
        }
        munmap(mapping.start, mapping.bytes);
        return true;
    }

private:
    bool remember(void* block, Mapping mapping) {
        try {
            std::lock_guard<std::mutex> lock(m_lock);
            m_blocks.emplace(block, mapping);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    std::mutex m_lock;  // guards m_blocks
    std::unordered_map<void*, Mapping> m_blocks;
};

// Constructed on first use and never destroyed, so that blocks freed by other
// libraries' static destructors still find it.
MappedBlocks& mapped_blocks() {
    static MappedBlocks* blocks = new MappedBlocks;
    return *blocks;
}

void* allocate_zeroed(std::int64_t bytes) {
    if (bytes < 1 || bytes > INT_MAX) {
        return nullptr;
    }
    const auto n = static_cast<std::size_t>(bytes);
    if (n >= kMappedBytes) {
        return mapped_blocks().allocate(n);
    }
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, n) != 0) {
        return nullptr;
    }
    std::memset(block, 0, n);
    return block;
}

void release(void* block) {
    if (block != nullptr && !mapped_blocks().release(block)) {
        std::free(block);
    }
}

// Rows are padded to 4 bytes only, never to the block alignment: a display
// bitmap laid over the image takes its row length from the width alone.
void* allocate_image(int width, int height, int bytesPerPixel, int planes, int* pStepBytes) {
    if (width < 1 || height < 1 || pStepBytes == nullptr) {
        return nullptr;
    }
    const std::int64_t step = (static_cast<std::int64_t>(width) * bytesPerPixel + 3) / 4 * 4;
    if (step > INT_MAX) {
        return nullptr;
    }
    void* block = allocate_zeroed(step * height * planes);
    if (block != nullptr) {
        *pStepBytes = static_cast<int>(step);
    }
    return block;
}

}  // namespace

extern "C" {

Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp8u*>(allocate_image(widthPixels, heightPixels, 1, 1, pStepBytes));
}

Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp16u*>(allocate_image(widthPixels, heightPixels, 2, 1, pStepBytes));
}

Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp8u*>(allocate_image(widthPixels, heightPixels, 3, 1, pStepBytes));
}

Ipp16u* ippiMalloc_16u_C3(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp16u*>(allocate_image(widthPixels, heightPixels, 6, 1, pStepBytes));
}

Ipp8u* ippiMalloc_8u_P3(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp8u*>(allocate_image(widthPixels, heightPixels, 1, 3, pStepBytes));
}

Ipp16u* ippiMalloc_16u_P3(int widthPixels, int heightPixels, int* pStepBytes) {
    return static_cast<Ipp16u*>(allocate_image(widthPixels, heightPixels, 2, 3, pStepBytes));
}

void ippiFree(void* ptr) { release(ptr); }

Ipp8u* ippsMalloc_8u(int len) { return static_cast<Ipp8u*>(allocate_zeroed(len)); }

void ippsFree(void* ptr) { release(ptr); }

}  // extern "C"
