// Allocation, copies and channel conversions of the image records.
#include "kzimageops.h"

#include "primkit.h"

#include <cstddef>

namespace {

constexpr int kSwapRedBlue[3] = {2, 1, 0};

// Bytes from one plane of a planar image to the next.
std::ptrdiff_t plane_bytes(int height, int pitch) { return static_cast<std::ptrdiff_t>(height) * pitch; }

// Interleaves three planes of one pitch into rows of three samples; two-byte
// samples unless eightBit.
void interleave_planes(const Ipp8u* const planes[3], int sourcePitch, bool eightBit, Ipp8u* destination,
                       int destinationPitch, IppiSize region) {
    if (eightBit) {
        ippiCopy_8u_P3C3R(planes, sourcePitch, destination, destinationPitch, region);
    } else {
        const Ipp16s* const samples[3] = {reinterpret_cast<const Ipp16s*>(planes[0]),
                                          reinterpret_cast<const Ipp16s*>(planes[1]),
                                          reinterpret_cast<const Ipp16s*>(planes[2])};
        ippiCopy_16s_P3C3R(samples, sourcePitch, reinterpret_cast<Ipp16s*>(destination), destinationPitch, region);
    }
}

}  // namespace

extern "C" {

KZResult KZ_AllocColorImage(tagKZColorImage* image) {
    if (image == nullptr) return KZ_FAILURE;

    const bool eightBit = image->bitDepth == 8;
    if (image->planar != 0) {
        image->planes[0] =
            eightBit ? ippiMalloc_8u_P3(image->width, image->height, &image->pitch)
                     : reinterpret_cast<unsigned char*>(ippiMalloc_16u_P3(image->width, image->height, &image->pitch));
        if (image->planes[0] == nullptr) return KZ_FAILURE;
        const std::ptrdiff_t plane = plane_bytes(image->height, image->pitch);
        image->planes[1] = image->planes[0] + plane;
        image->planes[2] = image->planes[0] + 2 * plane;
    } else {
        image->planes[0] =
            eightBit ? ippiMalloc_8u_C3(image->width, image->height, &image->pitch)
                     : reinterpret_cast<unsigned char*>(ippiMalloc_16u_C3(image->width, image->height, &image->pitch));
    }
    return image->planes[0] != nullptr ? KZ_SUCCESS : KZ_FAILURE;
}

void KZ_FreeColorImage(tagKZColorImage* image) {
    if (image != nullptr) ippiFree(image->planes[0]);
}

KZResult KZ_AllocMonoImage(tagKZMonoImage* image) {
    if (image == nullptr) return KZ_FAILURE;

    image->data = image->bitDepth == 8
                      ? ippiMalloc_8u_C1(image->width, image->height, &image->pitch)
                      : reinterpret_cast<unsigned char*>(ippiMalloc_16u_C1(image->width, image->height, &image->pitch));
    return image->data != nullptr ? KZ_SUCCESS : KZ_FAILURE;
}

void KZ_FreeMonoImage(tagKZMonoImage* image) {
    if (image != nullptr) ippiFree(image->data);
}

KZResult KZ_CopyMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination) {
    if (source == nullptr || destination == nullptr) return KZ_FAILURE;
    if (source->bitDepth != destination->bitDepth) return KZ_ERR_DEPTH_MISMATCH;

    // The callers pass images of one size; the width is the source's and the
    // height the destination's.
    const IppiSize region = {source->width, destination->height};
    if (source->bitDepth <= 8) {
        ippiCopy_8u_C1R(source->data, source->pitch, destination->data, destination->pitch, region);
    } else {
        ippiCopy_16s_C1R(reinterpret_cast<const Ipp16s*>(source->data), source->pitch,
                         reinterpret_cast<Ipp16s*>(destination->data), destination->pitch, region);
    }
    return KZ_SUCCESS;
}

KZResult KZ_ConvertRGBP3ToC3(const tagKZColorImage* source, tagKZColorImage* destination) {
    if (source == nullptr || destination == nullptr) return KZ_FAILURE;
    if (source->planar != 1 || destination->planar != 0) return KZ_ERR_LAYOUT;

    // The destination's depth is not consulted: a 12-bit source always
    // gives two-byte samples.
    const Ipp8u* const planes[3] = {source->planes[0], source->planes[1], source->planes[2]};
    interleave_planes(planes, source->pitch, source->bitDepth == 8, destination->planes[0], destination->pitch,
                      {source->width, source->height});
    return KZ_SUCCESS;
}

KZResult KZ_SwapBR(tagKZColorImage* image, tagKZColorImage* destination) {
    if (image == nullptr) return KZ_FAILURE;
    if (image->bitDepth != 8 || (destination != nullptr && destination->bitDepth != image->bitDepth))
        return KZ_ERR_DEPTH_MISMATCH;
    if (image->planar != 0 || (destination != nullptr && destination->planar != image->planar)) return KZ_ERR_LAYOUT;

    const IppiSize region = {image->width, image->height};
    if (destination == nullptr) {
        ippiSwapChannels_8u_C3IR(image->planes[0], image->pitch, region, kSwapRedBlue);
    } else {
        ippiSwapChannels_8u_C3R(image->planes[0], image->pitch, destination->planes[0], destination->pitch, region,
                                kSwapRedBlue);
    }
    return KZ_SUCCESS;
}

}  // extern "C"

KZResult KZ_RGBP3ToC3(const KZRawImage* source, KZRawImage* destination) {
    if (source == nullptr || destination == nullptr) return KZ_FAILURE;
    if (source->planar != 1 || destination->planar != 0) return KZ_ERR_LAYOUT;
    if (source->channels != 3 || destination->channels != 3) return KZ_ERR_DEPTH_MISMATCH;

    // Without pixels every plane stays null, which the primitive refuses.
    const std::ptrdiff_t plane = source->data != nullptr ? plane_bytes(source->height, source->pitch) : 0;
    const Ipp8u* const planes[3] = {source->data, source->data + plane, source->data + 2 * plane};
    interleave_planes(planes, source->pitch, source->bitDepth == 8, destination->data, destination->pitch,
                      {source->width, source->height});
    return KZ_SUCCESS;
}
