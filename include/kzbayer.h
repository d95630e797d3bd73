// Bayer demosaic: replication and bilinear interpolation.
#pragma once
