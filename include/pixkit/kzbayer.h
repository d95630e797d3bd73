// Bayer demosaic: replication and bilinear interpolation.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

extern "C" {

// Interpolates the Bayer frame raw into the planar image rgb (planes red,
// green, blue) of the same sample size. phase gives the colour order of the
// frame's top-left cell (0 BGGR, 1 GBRG, 2 RGGB, 3 GRBG); interp 0 replicates
// each 2 x 2 cell's samples over the cell, any other value interpolates
// bilinearly from the eight neighbours.
//
// Only the pixels a method can compute are written; the rest of rgb keeps what
// it held. Replication writes whole cells: an odd last column or row is left
// alone, and so is anything beyond 4096 columns or 3072 rows. Bilinear writes
// the region that starts on the first red site with all eight neighbours
// inside the frame and ends one pixel before the last row and column.
//
// rgb must have at least raw's width and height, and its three planes must lie
// in one block (plane k at planes[0] + k * height * pitch), as
// KZ_AllocColorImage makes them. Two-byte samples are exact below 32768.
//
// Returns KZ_SUCCESS; KZ_ERR_LAYOUT when rgb is not planar (planar != 1);
// KZ_NOT_SUPPORTED for a phase outside 0..3; KZ_FAILURE for a null record or
// pixel pointer. Nothing is written on failure.
KZ_PIXKIT_API KZResult KZ_BayerToRGBP3(const tagKZMonoImage* raw, tagKZColorImage* rgb, KZBayerPhase phase,
                                       KZBayerInterpAlgorithm interp);

}  // extern "C"
