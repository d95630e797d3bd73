// Display blocks: a bitmap information header with its pixels in one allocation.
#include "kzfiles.h"

#include "primkit.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// In front of the header the block keeps the size of its pixel area, which
// the header cannot be trusted to tell (anyone may rewrite it); a whole
// alignment unit keeps the header on the allocator's 64-byte boundary.
struct DibPrefix {
    std::size_t pixelBytes;
};
constexpr std::size_t kPrefixBytes = 64;
static_assert(sizeof(DibPrefix) <= kPrefixBytes, "the prefix fits its alignment unit");

unsigned char* block_start(BITMAPINFOHEADER* header) { return reinterpret_cast<unsigned char*>(header) - kPrefixBytes; }

}  // namespace

extern "C" {

BITMAPINFOHEADER* KZ_AllocDIB(int width, int height, int bitsPerPixel) {
    if (width < 0 || height < 0) return nullptr;
    const int bytesPerPixel = bitsPerPixel == 24 ? 3 : 1;
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;  // below 2^62: no overflow
    if (pixels > INT_MAX) return nullptr;
    const std::int64_t pixelBytes = pixels * bytesPerPixel;
    const std::int64_t total = static_cast<std::int64_t>(kPrefixBytes) + sizeof(BITMAPINFOHEADER) + pixelBytes;
    if (total > INT_MAX) return nullptr;

    unsigned char* start = ippsMalloc_8u(static_cast<int>(total));
    if (start == nullptr) return nullptr;
    const DibPrefix prefix = {static_cast<std::size_t>(pixelBytes)};
    std::memcpy(start, &prefix, sizeof prefix);

    // The header says what the pixels hold: a block of one byte per pixel
    // declares 8 bits rather than claim 24 bits over too few bytes.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(start + kPrefixBytes);
    std::memset(header, 0, sizeof *header);
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bytesPerPixel * 8);
    header->biCompression = BI_RGB;
    return header;
}

KZResult KZ_ConvertRGBToDIB(const tagKZColorImage* image, BITMAPINFOHEADER* block) {
    if (image == nullptr || block == nullptr || image->height < 0 || image->pitch < 0) return KZ_ERR_BAD_BUFFER;
    const std::size_t bytes = static_cast<std::size_t>(image->height) * static_cast<std::size_t>(image->pitch);
    DibPrefix prefix;
    std::memcpy(&prefix, block_start(block), sizeof prefix);
    if (bytes > prefix.pixelBytes || (bytes != 0 && image->planes[0] == nullptr)) return KZ_ERR_BAD_BUFFER;

    // Row padding travels along: the block has no stride of its own.
    if (bytes != 0) std::memcpy(reinterpret_cast<unsigned char*>(block + 1), image->planes[0], bytes);
    return KZ_SUCCESS;
}

void KZ_FreeDIB(BITMAPINFOHEADER* block) {
    if (block != nullptr) ippsFree(block_start(block));
}

}  // extern "C"
