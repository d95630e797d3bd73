// BMP writers: 24-bit colour and 8-bit grey images, and the display bitmap as it stands.
#include "kzfiles.h"

#include "kzplatform_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// The headers are written straight from their records.
static_assert(std::endian::native == std::endian::little, "BMP headers are little-endian");

namespace {

constexpr std::uint32_t kHeadersBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);  // 54
constexpr std::uint32_t kPaletteBytes = 256 * sizeof(RGBQUAD);                                // 1024
constexpr std::size_t kWriteChunk = 64 * 1024;

// Bytes a BMP row occupies: the pixel bits rounded up to whole 32-bit words.
std::int64_t bmp_row_bytes(std::int64_t bitsPerPixel, std::int64_t width) {
    return (bitsPerPixel * width + 31) / 32 * 4;
}

// Collects the file in chunks so that a frame costs a few dozen writes, not
// one per row, and remembers the first failure so that the caller checks once.
class BmpFileWriter {
public:
    explicit BmpFileWriter(const char* path)
        : m_file(kz::platform::File::open(path, kz::platform::FileAccess::Write,
                                          kz::platform::FileCreation::CreateAlways, kz::platform::FileShare::None)),
          m_ok(m_file.is_open()) {
        if (m_ok) m_chunk.reserve(kWriteChunk);
    }

    bool is_open() const { return m_file.is_open(); }

    void put(const void* bytes, std::size_t count) {
        if (!m_ok) return;
        if (m_chunk.size() + count > kWriteChunk) {
            flush();
            // A failed flush stays failed even if the next write gets through.
            if (count >= kWriteChunk) {
                m_ok = m_ok && m_file.write(bytes, count);
                return;
            }
        }
        const auto* begin = static_cast<const unsigned char*>(bytes);
        m_chunk.insert(m_chunk.end(), begin, begin + count);
    }

    void put_zeros(std::size_t count) {
        static constexpr unsigned char kZeros[4] = {};
        // Row padding is at most 3 bytes; anything longer comes in pieces.
        while (count > 0) {
            const std::size_t piece = std::min(count, sizeof kZeros);
            put(kZeros, piece);
            count -= piece;
        }
    }

    // Writes what is left and closes; true only when every byte got out.
    bool finish() {
        flush();
        const bool closed = m_file.close();
        return m_ok && closed;
    }

private:
    void flush() {
        if (m_ok && !m_chunk.empty()) m_ok = m_file.write(m_chunk.data(), m_chunk.size());
        m_chunk.clear();
    }

    kz::platform::File m_file;
    bool m_ok;
    std::vector<unsigned char> m_chunk;
};

void put_headers(BmpFileWriter& out, std::int64_t pixelBytes, std::uint32_t offBits, const BITMAPINFOHEADER& info) {
    BITMAPFILEHEADER file = {};
    file.bfType = static_cast<WORD>('B' | ('M' << 8));
    file.bfSize = static_cast<DWORD>(offBits + pixelBytes);
    file.bfOffBits = offBits;
    out.put(&file, sizeof file);
    out.put(&info, sizeof info);
}

// The header of the image writers: everything beyond size and depth is 0.
BITMAPINFOHEADER image_info_header(int width, int height, int bitsPerPixel) {
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.biCompression = BI_RGB;
    return info;
}

// Writes `height` rows bottom row first: the first `pixelBytes` bytes of each
// row in memory, then zeros up to the file's row length.
void put_rows_bottom_up(BmpFileWriter& out, const unsigned char* top, int pitch, int height, std::size_t pixelBytes,
                        std::size_t fileRowBytes) {
    for (int row = height - 1; row >= 0; --row) {
        out.put(top + static_cast<std::ptrdiff_t>(row) * pitch, pixelBytes);
        out.put_zeros(fileRowBytes - pixelBytes);
    }
}

}  // namespace

extern "C" {

KZResult KZ_SaveAsBmp_Color(const tagKZColorImage* image, const char* path) {
    if (image == nullptr) return KZ_FAILURE;
    if (image->bitDepth != 8) return KZ_ERR_BIT_DEPTH;
    if (image->planar != 0) return KZ_ERR_LAYOUT;
    if (image->planes[0] == nullptr || image->width < 0 || image->height < 0) return KZ_FAILURE;

    const std::int64_t rowBytes = bmp_row_bytes(24, image->width);
    BmpFileWriter out(path);
    if (!out.is_open()) return KZ_FAILURE;
    put_headers(out, rowBytes * image->height, kHeadersBytes, image_info_header(image->width, image->height, 24));
    put_rows_bottom_up(out, image->planes[0], image->pitch, image->height, 3 * static_cast<std::size_t>(image->width),
                       static_cast<std::size_t>(rowBytes));
    return out.finish() ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult KZ_SaveAsBmp_Mono(const tagKZMonoImage* image, const char* path) {
    if (image == nullptr) return KZ_FAILURE;
    if (image->bitDepth != 8) return KZ_ERR_BIT_DEPTH;
    if (image->data == nullptr || image->pitch < 0 || image->height < 0) return KZ_FAILURE;

    // The file is as wide as a row in memory: any row padding shows as extra
    // columns on the right rather than being cut off.
    const std::int64_t rowBytes = bmp_row_bytes(8, image->pitch);
    BmpFileWriter out(path);
    if (!out.is_open()) return KZ_FAILURE;
    put_headers(out, rowBytes * image->height, kHeadersBytes + kPaletteBytes,
                image_info_header(image->pitch, image->height, 8));
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    out.put(palette, sizeof palette);
    put_rows_bottom_up(out, image->data, image->pitch, image->height, static_cast<std::size_t>(image->pitch),
                       static_cast<std::size_t>(rowBytes));
    return out.finish() ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult KZ_SavePackedDIBAsBmp(const tagKZPackedDIB* bitmap, const char* path) {
    // A bitmap without pixels has not received a frame yet.
    if (bitmap == nullptr || bitmap->pixels == nullptr) return KZ_ERR_FILE;

    const BITMAPINFOHEADER info = bitmap->bmiHeader;
    const std::int64_t rows = info.biHeight < 0 ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight;
    const std::int64_t pixelBytes =
        info.biSizeImage != 0 ? info.biSizeImage : bmp_row_bytes(info.biBitCount, info.biWidth) * rows;
    if (pixelBytes < 0) return KZ_ERR_FILE;
    const bool hasPalette = info.biBitCount == 8;

    BmpFileWriter out(path);
    if (!out.is_open()) return KZ_ERR_FILE;
    put_headers(out, pixelBytes, hasPalette ? kHeadersBytes + kPaletteBytes : kHeadersBytes, info);
    if (hasPalette) out.put(bitmap->bmiColors, kPaletteBytes);
    out.put(bitmap->pixels, static_cast<std::size_t>(pixelBytes));
    return out.finish() ? KZ_SUCCESS : KZ_ERR_FILE;
}

}  // extern "C"
