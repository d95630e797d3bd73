// Copies: row copies between steps, masked copies and plane interleaving.
#include "primkit.h"

#include "primkit_internal.h"

#include <cstring>
#include <type_traits>

namespace primkit {
namespace {

IppStatus copyRows(const void* src, int srcStep, void* dst, int dstStep, IppiSize size, int bytesPerSample)
{
    if (IppStatus status = checkImages(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * bytesPerSample;
    if (src == dst && srcStep == dstStep) {
        return ippStsNoErr;
    }
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    if (srcStep == dstStep && static_cast<std::size_t>(srcStep) == rowBytes) {
        // Unpadded images of one layout are a single run of bytes.
        std::memcpy(d, s, rowBytes * size.height);
        return ippStsNoErr;
    }
    for (int y = 0; y < size.height; ++y) {
        std::memcpy(rowAt(d, dstStep, y), rowAt(s, srcStep, y), rowBytes);
    }
    return ippStsNoErr;
}

// Precondition: the rows of src, dst and mask do not overlap.
template <typename T>
PRIMKIT_ROW_KERNEL void maskedCopyRow(const T* __restrict src, T* __restrict dst,
                                      const Ipp8u* __restrict mask, int width)
{
    // A bit select rather than a conditional store, which the vectoriser
    // would have to leave as a branch.
    using U = std::make_unsigned_t<T>;
    for (int x = 0; x < width; ++x) {
        const U keep = mask[x] != 0 ? U(0) : U(~U(0));
        dst[x] = static_cast<T>((static_cast<U>(src[x]) & U(~keep)) | (static_cast<U>(dst[x]) & keep));
    }
}

template <typename T>
IppStatus maskedCopy(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp8u* mask,
                     int maskStep)
{
    if (mask == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    if (maskStep < 1) {
        return ippStsStepErr;
    }
    for (int y = 0; y < size.height; ++y) {
        maskedCopyRow(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), rowAt(mask, maskStep, y), size.width);
    }
    return ippStsNoErr;
}

template <typename T>
PRIMKIT_ROW_KERNEL void interleaveRow(const T* __restrict p0, const T* __restrict p1, const T* __restrict p2,
                                      T* __restrict dst, int width)
{
    for (int x = 0; x < width; ++x) {
        dst[3 * x + 0] = p0[x];
        dst[3 * x + 1] = p1[x];
        dst[3 * x + 2] = p2[x];
    }
}

template <typename T>
IppStatus interleave(const T* const src[3], int srcStep, T* dst, int dstStep, IppiSize size)
{
    if (anyPlaneNull(src)) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src[0], srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    for (int y = 0; y < size.height; ++y) {
        interleaveRow(rowAt(src[0], srcStep, y), rowAt(src[1], srcStep, y), rowAt(src[2], srcStep, y),
                      rowAt(dst, dstStep, y), size.width);
    }
    return ippStsNoErr;
}

}  // namespace
}  // namespace primkit

using namespace primkit;

extern "C" {

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return copyRows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}

IppStatus ippiCopy_16s_C1R(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize)
{
    return copyRows(pSrc, srcStep, pDst, dstStep, roiSize, 2);
}

IppStatus ippiCopy_8u_C1MR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                           const Ipp8u* pMask, int maskStep)
{
    return maskedCopy(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

IppStatus ippiCopy_16s_C1MR(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize,
                            const Ipp8u* pMask, int maskStep)
{
    return maskedCopy(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep,
                            IppiSize roiSize)
{
    return interleave(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_16s_P3C3R(const Ipp16s* const pSrc[3], int srcStep, Ipp16s* pDst, int dstStep,
                             IppiSize roiSize)
{
    return interleave(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len)
{
    if (pSrc == nullptr || pDst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (len < 1) {
        return ippStsSizeErr;
    }
    std::memmove(pDst, pSrc, static_cast<std::size_t>(len));
    return ippStsNoErr;
}

}  // extern "C"
