// Synthetic frames of the virtual cameras: scene, Bayer mosaic, exposure and gain, noise, defects, counter.
#pragma once

#include "usblink_sim.h"

#include <vector>

namespace kz::usblink {

// A pixel stuck at full scale (hot) or at 0, in sensor coordinates.
struct Defect {
    int x;
    int y;
    bool hot;
};

// Everything a frame depends on besides its number, size and depth: a copy
// taken under the bus lock so that rendering runs without it.
struct FrameSource {
    int sensorWidth = 1;
    int sensorHeight = 1;
    int color = 0;
    int bayerPhase = 0;
    int scene = KZSIM_SCENE_BARS;
    int noise = 0;
    unsigned seed = 0;
    int originX = 0;  // sensor column of the frame's first sample
    int originY = 0;  // sensor row of the frame's first sample
    int step = 1;     // subsampling: every step-th pair of sensor pixels
    // Brightness as one fraction, white = half of full scale times
    // gainNum / gainDen, and one more factor per colour (R, G, B) over 64.
    long long gainNum = 1;
    long long gainDen = 1;
    int channelGain[3] = {64, 64, 64};
    std::vector<Defect> defects;
};

// The deviant pixels of a camera: distinct positions off sensor row 0, drawn
// from its seed.
std::vector<Defect> place_defects(const tagKZSimCamera& camera);

// The brightness fraction and channel factors of FrameSource for the given
// exposure and gain registers.
void set_brightness(FrameSource& source, int referenceExposure, int unityGain, int exposure, int globalGain,
                    const int rgbGain[3]);

// Fills width x height samples at out: one byte each at depth 8, two bytes
// (little-endian, 12 significant bits) otherwise; rearranged applies the
// streamed word layout, and only at depths above 8.
// Preconditions: width and height at least 1; out holds the whole frame.
void render_frame(const FrameSource& source, unsigned frameNumber, int width, int height, int depth, bool rearranged,
                  BYTE* out);

// The frame number in the first four samples; frame holds at least four.
unsigned read_frame_counter(const BYTE* frame, int depth, bool rearranged);

}  // namespace kz::usblink
