// The SDK's image operations timed beside their OpenCV counterparts on one thread.
//
// Frames: a synthetic 12-bit RGGB scene (gradients, texture, noise, a hot
// pixel every 20000 or so), its 8-bit form (>> 4) and a black reference of 32
// to 63. Every round times each case once after one untimed call that warms
// its caches; cases that work in place get their input restored (untimed)
// before each call. A case's figure is its median over the rounds, and its
// ratio the median of the per-round ratios to its counterpart, which is
// steadier than the ratio of medians on a busy machine.
//
// Usage: compare_opencv [--rounds N] [--size WxH]...
#include "kzsdk.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The inputs common to both libraries. run_size holds them const and gives copies to operations
// that write in place, so every round starts from the same pixels.
struct Frames {
    int w, h;
    cv::Mat raw16, black16, rgb8, rgb16;
    std::vector<cv::Mat> planes8, planes16;
};

Frames make_frames(int w, int h) {
    // The two matrices are allocated without initial values; the loop below writes each of their
    // pixels.
    Frames f{w, h, cv::Mat(h, w, CV_16UC1), cv::Mat(h, w, CV_16UC1), {}, {}, {}, {}};
    std::uint32_t seed = 0x12345678u;
    // The draws follow one fixed sequence, three per pixel, so a given size yields the same scene
    // in every run. Adding or moving a draw changes the scene from that point on.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v =
                0.45 + 0.25 * std::sin(x * 0.0131 + y * 0.0071) + 0.15 * std::sin(x * 0.113) * std::cos(y * 0.097);
            // Even rows alternate 0.8 and 1.0, odd rows 1.0 and 0.6: red, green, green and blue
            // gains on an RGGB mosaic.
            const double gain = (y & 1) == 0 ? ((x & 1) == 0 ? 0.8 : 1.0) : ((x & 1) == 0 ? 1.0 : 0.6);
            // The cast to int comes before the subtraction because the draw is unsigned and would
            // wrap below zero. Noise reaches 0.03 of full scale, about 123 levels. The brightest
            // ordinary pixel is (0.85 + 0.03) * 4095, about 3604, so only hot pixels reach 4095.
            long level = std::lround((v * gain + (static_cast<int>(next() % 2001) - 1000) * 0.00003) * 4095.0);
            if (next() % 20000 == 0) level = 4095;
            f.raw16.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(std::clamp(level, 0L, 4095L));
            f.black16.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(32 + next() % 32);
        }
    }
    // OpenCV names a mosaic after the second and third pixels of its second row, so RGGB is called
    // BayerBG here.
    cv::cvtColor(f.raw16, f.rgb16, cv::COLOR_BayerBG2RGB);
    // convertTo rounds to nearest and saturates: 30 / 16 = 1.875 becomes 2, and 4095 / 16 = 255.94
    // rounds to 256 and is held at 255.
    f.rgb16.convertTo(f.rgb8, CV_8U, 1.0 / 16.0);
    cv::split(f.rgb8, f.planes8);
    cv::split(f.rgb16, f.planes16);
    return f;
}

// An SDK colour image holding a copy of m (planar: m split into planes).
struct SdkColour {
    tagKZColorImage rec{};
    SdkColour(const cv::Mat& m, bool planar) {
        rec.width = m.cols;
        rec.height = m.rows;
        rec.bitDepth = m.depth() == CV_8U ? 8 : 12;
        rec.planar = planar ? 1 : 0;
        // A benchmark without its images has nothing to measure, so a failed allocation ends the
        // program. The pitch and plane pointers used below come from this call.
        if (KZ_AllocColorImage(&rec) != KZ_SUCCESS) std::abort();
        std::vector<cv::Mat> planes;
        cv::split(m, planes);
        for (int k = 0; k < (planar ? 3 : 1); ++k) {
            // A header over the SDK's memory, with the SDK's pitch as row step; it owns nothing.
            // Size and type must equal the source's, because copyTo would otherwise allocate a new
            // buffer and leave the SDK image unwritten.
            cv::Mat dst(rec.height, rec.width, planar ? m.depth() : m.type(), rec.planes[k], rec.pitch);
            (planar ? planes[k] : m).copyTo(dst);
        }
    }
    ~SdkColour() { KZ_FreeColorImage(&rec); }
    // The record owns its pixels and the destructor frees them, so a copy would free them twice.
    SdkColour(const SdkColour&) = delete;
    SdkColour& operator=(const SdkColour&) = delete;
    std::size_t bytes() const { return std::size_t(rec.height) * rec.pitch * (rec.planar ? 3 : 1); }
    // One block copy, row padding included. Both images need the same size, depth, layout and
    // pitch, and planar ones need their planes back to back.
    void restore(const SdkColour& from) { std::memcpy(rec.planes[0], from.rec.planes[0], bytes()); }
};

// Describes m's pixels as a 12-bit SDK image without copying them. The record is valid only while
// m keeps its buffer.
tagKZMonoImage mono(cv::Mat& m) { return {m.cols, m.rows, static_cast<int>(m.step[0]), 12, m.data}; }

// The functions capture run_size's locals by reference, so a Case must not outlive that call.
struct Case {
    std::string name;
    std::function<void()> restore;  // untimed, may be empty
    std::function<void()> run;
};

// Both names must match a Case name exactly, since the results are looked up by string.
struct Pair {
    std::string sdk, peer;  // case names; the ratio is sdk / peer per round
};

// Takes a copy because it sorts. An even count gives the upper of the two middle values: 1, 2, 3,
// 4 yields 3. An empty list yields 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The colour set-up: saturation 1.3, RGB gains, global gain and offset, and
// white-balance gains near the scene's grey-world gains.
struct Colour {
    float matrix[9];
    float rgb[3] = {1.1f, 1.0f, 1.4f};
    float gain = 1.05f;
    int offset = 2;
    float wb[3] = {1.25f, 1.0f, 1.6f};
};

// The passes as cv::transform matrices; 1e-6 off the diagonal keeps OpenCV on
// its vectorised general path.
cv::Mat twist(const float m[3][4]) {
    cv::Mat t(3, 4, CV_32F);
    // The offset column is copied unchanged. The small terms do not matter to the result: two of
    // them on samples of 4095 add about 0.008 of a level.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) t.at<float>(r, c) = (c < 3 && r != c && m[r][c] == 0.0f) ? 1e-6f : m[r][c];
    return t;
}

void run_size(int w, int h, int rounds) {
    const Frames f = make_frames(w, h);
    Colour col;
    KZ_BuildColorMatrix(1.3f, col.matrix);
    // The three passes as matrices: g applies the combined white-balance and RGB gains with a half
    // offset, mx the saturation, go the global gain and offset. The first diagonal is 1.25 * 1.1 =
    // 1.375, then 1.0, then 1.6 * 1.4 = 2.24.
    float g[3][4] = {}, mx[3][4] = {}, go[3][4] = {};
    for (int k = 0; k < 3; ++k) {
        g[k][k] = col.wb[k] * col.rgb[k];
        g[k][3] = 0.5f;
        go[k][k] = col.gain;
        go[k][3] = static_cast<float>(col.offset);
        for (int c = 0; c < 3; ++c) mx[k][c] = col.matrix[3 * k + c];
    }
    const cv::Mat tg = twist(g), tm = twist(mx), to = twist(go);

    // raw is a clone because the SDK subtracts in place, leaving f.raw16 to restore from. The
    // empty matrices get their memory in a case's untimed first call and keep it afterwards, as
    // the cases sharing them use the same size and type.
    cv::Mat raw = f.raw16.clone(), sub16, out8c3(h, w, CV_8UC3), out16c3(h, w, CV_16UC3), t16a, t16b, t8a, t8b,
            copy16(h, w, CV_16UC1), copy8c3(h, w, CV_8UC3), copy16c3(h, w, CV_16UC3);
    cv::Mat black = f.black16.clone();
    tagKZMonoImage rawRec = mono(raw), blackRec = mono(black);
    // The c3in images stay untouched as restore sources for the work images. The output images are
    // built from a frame just to get the right size and layout.
    SdkColour c3in8(f.rgb8, false), c3in16(f.rgb16, false), work8(f.rgb8, false), work16(f.rgb16, false),
        p3in8(f.rgb8, true), p3in16(f.rgb16, true), c3out8(f.rgb8, false), c3out16(f.rgb16, false),
        planar16(f.rgb16, true), colour16(f.rgb16, false), colour8(f.rgb8, false);
    float chainGains[3] = {1, 1, 1};
    // raw already has this size and type, so copyTo reuses its buffer and the pointer in rawRec
    // stays valid.
    auto restore_raw = [&] { f.raw16.copyTo(raw); };

    std::vector<Case> cases = {
        {"memcpy raw frame 16u", {}, [&] { f.raw16.copyTo(copy16); }},
        {"memcpy C3 frame 8u", {}, [&] { f.rgb8.copyTo(copy8c3); }},
        {"KZ_SubtractBlackReference 12-bit", restore_raw, [&] { KZ_SubtractBlackReference(&rawRec, &blackRec); }},
        {"cv::subtract 16u", {}, [&] { cv::subtract(f.raw16, f.black16, sub16); }},
        {"KZ_SwapBR 8u C3", {}, [&] { KZ_SwapBR(&work8.rec, nullptr); }},
        {"cv::cvtColor BGR2RGB 8u", {}, [&] { cv::cvtColor(f.rgb8, out8c3, cv::COLOR_BGR2RGB); }},
        {"KZ_ConvertRGBP3ToC3 8u", {}, [&] { KZ_ConvertRGBP3ToC3(&p3in8.rec, &c3out8.rec); }},
        {"cv::merge 8u", {}, [&] { cv::merge(f.planes8, out8c3); }},
        {"KZ_ConvertRGBP3ToC3 16u", {}, [&] { KZ_ConvertRGBP3ToC3(&p3in16.rec, &c3out16.rec); }},
        {"cv::merge 16u", {}, [&] { cv::merge(f.planes16, out16c3); }},
        {"KZ_ColorProcessing 8u C3", [&] { work8.restore(c3in8); },
         [&] {
             // The call gets a fresh copy of the gains, so col.wb is the same in every round
             // whatever happens to the array.
             float wb[3] = {col.wb[0], col.wb[1], col.wb[2]};
             KZ_ColorProcessing(&work8.rec, nullptr, col.matrix, col.rgb, col.gain, col.offset, wb, KZ_WB_NONE);
         }},
        {"cv::transform x3 8u C3",
         {},
         [&] {
             // The passes alternate between two buffers, so none reads the matrix it writes; the
             // third overwrites the first result, which is no longer needed. Each pass rounds and
             // saturates to 8 bits before the next.
             cv::transform(f.rgb8, t8a, tg);
             cv::transform(t8a, t8b, tm);
             cv::transform(t8b, t8a, to);
         }},
        {"KZ_ColorProcessing 16u C3", [&] { work16.restore(c3in16); },
         [&] {
             float wb[3] = {col.wb[0], col.wb[1], col.wb[2]};
             KZ_ColorProcessing(&work16.rec, nullptr, col.matrix, col.rgb, col.gain, col.offset, wb, KZ_WB_NONE);
         }},
        {"cv::transform x3 16u C3",
         {},
         [&] {
             cv::transform(f.rgb16, t16a, tg);
             cv::transform(t16a, t16b, tm);
             cv::transform(t16b, t16a, to);
         }},
        {"KZ_ApplyWhiteBalanceGains 8u C3", [&] { work8.restore(c3in8); },
         [&] { KZ_ApplyWhiteBalanceGains(&work8.rec, col.wb); }},
        {"KZ chain 12-bit", restore_raw,
         [&] {
             // Each step reads what the previous one wrote, so the order is fixed. The gains
             // computed from colour16 go to the colour pass through chainGains, and KZ_WB_NONE is
             // passed there because they are already known.
             KZ_SubtractBlackReference(&rawRec, &blackRec);
             KZ_BayerToRGBP3(&rawRec, &planar16.rec, KZ_BAYER_PHASE_2, KZ_BAYER_BILINEAR);
             KZ_ConvertRGBP3ToC3(&planar16.rec, &colour16.rec);
             KZ_CalculateAutoWhiteBalance(&colour16.rec, chainGains, KZ_WB_GREY_WORLD);
             KZ_ColorProcessing(&colour16.rec, nullptr, col.matrix, col.rgb, col.gain, col.offset, chainGains,
                                KZ_WB_NONE);
             KZ_BitReduction_Color(&colour16.rec, &colour8.rec, 0);
             KZ_SwapBR(&colour8.rec, nullptr);
         }},
        {"cv chain 16u",
         {},
         [&] {
             // The gains are the fixed ones in tg; no step here computes them from the frame,
             // whereas the SDK chain's time includes that calculation.
             cv::subtract(f.raw16, f.black16, sub16);
             cv::cvtColor(sub16, t16a, cv::COLOR_BayerBG2RGB);
             cv::transform(t16a, t16b, tg);
             cv::transform(t16b, t16a, tm);
             cv::transform(t16a, t16b, to);
             t16b.convertTo(t8a, CV_8U, 1.0 / 16.0);
             cv::cvtColor(t8a, t8b, cv::COLOR_RGB2BGR);
         }},
    };
    // The white-balance gains are set against a plain copy of the same frame, so that ratio reads
    // as a cost in frame copies.
    const Pair pairs[] = {
        {"KZ_SubtractBlackReference 12-bit", "cv::subtract 16u"},
        {"KZ_SwapBR 8u C3", "cv::cvtColor BGR2RGB 8u"},
        {"KZ_ConvertRGBP3ToC3 8u", "cv::merge 8u"},
        {"KZ_ConvertRGBP3ToC3 16u", "cv::merge 16u"},
        {"KZ_ColorProcessing 8u C3", "cv::transform x3 8u C3"},
        {"KZ_ColorProcessing 16u C3", "cv::transform x3 16u C3"},
        {"KZ_ApplyWhiteBalanceGains 8u C3", "memcpy C3 frame 8u"},
        {"KZ chain 12-bit", "cv chain 16u"},
    };
    std::vector<std::vector<double>> ms(cases.size());
    // Cases run in turn within a round, so a slow spell of the machine tends to hit both members
    // of a pair and largely cancels in their ratio.
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            if (c.restore) c.restore();
            c.run();
            // Undoes the warm-up call, so the timed call gets the original input instead of an
            // already processed one.
            if (c.restore) c.restore();
            const auto t0 = std::chrono::steady_clock::now();
            c.run();
            const auto t1 = std::chrono::steady_clock::now();
            ms[i].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    // Returns a reference into ms, which no longer grows at this point. The name must exist, as a
    // miss is not checked.
    auto find = [&](const std::string& name) -> const std::vector<double>& {
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
        return ms[static_cast<std::size_t>(it - cases.begin())];
    };
    std::printf("\n%dx%d, %d rounds, medians:\n\n| SDK | ms | counterpart | ms | ratio |\n|---|---:|---|---:|---:|\n",
                w, h, rounds);
    for (const Pair& p : pairs) {
        const std::vector<double>& a = find(p.sdk);
        const std::vector<double>& b = find(p.peer);
        std::vector<double> ratio;
        // Sample r of both lists comes from the same round. With times 2, 9, 4 against 1, 3, 4 the
        // ratios are 2, 3, 1 and their median is 2, while the medians alone would give 4 / 3.
        for (int r = 0; r < rounds; ++r) ratio.push_back(a[r] / b[r]);
        std::printf("| %s | %.3f | %s | %.3f | %.2f |\n", p.sdk.c_str(), median(a), p.peer.c_str(), median(b),
                    median(ratio));
    }
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    int rounds = 21;
    std::vector<std::pair<int, int>> sizes;
    // Options are read in pairs of name and value. An unknown name is skipped with its value, and
    // a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            // atoi gives 0 for text that is not a number, which becomes one round.
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--size") == 0) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) sizes.emplace_back(w, h);
        }
    }
    // Sizes that do not parse or are not positive were dropped above; if none is left, the two
    // default frame sizes are used.
    if (sizes.empty()) sizes = {{1280, 1024}, {2592, 1944}};
    std::printf("One thread; OpenCV %s; SDK kernels dispatched at run time.\n", CV_VERSION);
    for (auto [w, h] : sizes) run_size(w, h, rounds);
    return 0;
}
