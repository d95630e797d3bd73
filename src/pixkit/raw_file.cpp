// Raw frame files: the samples of one mono frame, loaded by a read and saved through a file mapping.
#include "kzfiles.h"

#include "kzplatform_file.h"
#include "primkit.h"

#include <cstdint>

namespace {

int bytes_per_sample(const tagKZMonoImage& image) { return image.bitDepth == 8 ? 1 : 2; }

// Bytes of one row in the file; a width too large for a pitch gives -1.
int file_row_bytes(const tagKZMonoImage& image) {
    const std::int64_t bytes = static_cast<std::int64_t>(image.width) * bytes_per_sample(image);
    return bytes <= INT32_MAX ? static_cast<int>(bytes) : -1;
}

// height x pitch as the size of a buffer. A record with a negative size or
// pitch describes no buffer, so it gets a size that no buffer has.
std::size_t buffer_bytes(const tagKZMonoImage& image) {
    if (image.width < 0 || image.height < 0 || image.pitch < 0) return SIZE_MAX;
    return static_cast<std::size_t>(image.height) * static_cast<std::size_t>(image.pitch);
}

}  // namespace

extern "C" {

KZResult KZ_LoadBinFile(const char* path, tagKZMonoImage* image) {
    if (image == nullptr) return KZ_ERR_BAD_BUFFER;

    // The file has no row padding, so the record takes the unpadded pitch
    // before anything else, whether or not the load succeeds.
    image->pitch = file_row_bytes(*image);
    const std::size_t bytes = buffer_bytes(*image);
    if (!kz::platform::is_writable_memory(image->data, bytes)) return KZ_ERR_BAD_BUFFER;

    kz::platform::File file = kz::platform::File::open(
        path, kz::platform::FileAccess::Read, kz::platform::FileCreation::OpenExisting, kz::platform::FileShare::Read);
    if (!file.is_open()) return KZ_ERR_FILE;
    std::uint64_t fileBytes = 0;
    if (!file.size(&fileBytes)) return KZ_ERR_FILE;
    if (fileBytes < bytes) return KZ_ERR_FILE_TOO_SHORT;

    // A file that shrinks between the size check and the read leaves part of
    // the buffer unread; that is a failed read, not a frame.
    return file.read(image->data, bytes) ? KZ_SUCCESS : KZ_ERR_FILE;
}

KZResult KZ_SaveBinFile(const tagKZMonoImage* image, const char* path) {
    if (image == nullptr || !kz::platform::is_readable_memory(image->data, buffer_bytes(*image)))
        return KZ_ERR_BAD_BUFFER;

    // A pitch shorter than a row would make the copy read past the checked bytes.
    const int rowBytes = file_row_bytes(*image);
    if (rowBytes < 0 || (image->height > 0 && image->pitch < rowBytes)) return KZ_ERR_BAD_BUFFER;
    const std::size_t fileBytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(image->height);

    kz::platform::File file =
        kz::platform::File::open(path, kz::platform::FileAccess::ReadWrite, kz::platform::FileCreation::CreateAlways,
                                 kz::platform::FileShare::None);
    if (!file.is_open()) return KZ_ERR_FILE;
    // Nothing to map: the created file is already the empty frame.
    if (fileBytes == 0) return file.close() ? KZ_SUCCESS : KZ_ERR_FILE;

    kz::platform::FileMapping mapping = kz::platform::FileMapping::create(file, fileBytes);
    file.close();
    if (!mapping.is_valid()) return KZ_ERR_FILE;

    const IppiSize region = {image->width, image->height};
    if (image->bitDepth == 8) {
        ippiCopy_8u_C1R(image->data, image->pitch, mapping.data(), rowBytes, region);
    } else {
        ippiCopy_16s_C1R(reinterpret_cast<const Ipp16s*>(image->data), image->pitch,
                         reinterpret_cast<Ipp16s*>(mapping.data()), rowBytes, region);
    }
    mapping.release();
    return KZ_SUCCESS;
}

}  // extern "C"
