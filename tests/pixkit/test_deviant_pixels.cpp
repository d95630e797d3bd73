// Tests of deviant-pixel detection and correction against the plain reference.
#include "kzdeviant.h"

#include "deviant_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kztest::deviant_reference::Found;
using kztest::deviant_reference::Frame;

// The algorithm value that runs the scan. OtherAlgorithmsTouchNothing passes different values and
// expects the image, count and points to stay as they were.
constexpr KZDPCAlgorithm kDetect = KZ_DPC_ALGO_1;
// Marks entries of a points array that detection did not fill. Both coordinates are negative, so
// the marker cannot be mistaken for a pixel of an image.
constexpr tagKZPoint kUnwritten{-7, -7};

struct Detection {
    KZResult result;
    // Starts at -12345, so a test can tell a count that was set to zero or to a negative maximum
    // from one that was not written.
    int count;
    // May be longer than the count; entries past it should still hold kUnwritten.
    std::vector<tagKZPoint> points;
};

// Runs detection on f itself, so f holds the repaired pixels afterwards; copy the frame first if
// the old values are needed. With a negative capacity the array gets four entries more than
// maximum, or four in total when maximum is zero or less, which leaves room to notice a write past
// the count. A capacity of zero or more is taken exactly.
Detection detect(Frame& f, int maximum, int capacity = -1, KZDPCAlgorithm algorithm = kDetect) {
    Detection d{KZ_FAILURE, -12345,
                std::vector<tagKZPoint>(capacity < 0 ? std::max(maximum, 0) + 4 : capacity, kUnwritten)};
    // The status is kept rather than asserted here, because an ASSERT needs a function that
    // returns void.
    d.result = KZ_DeviantPixelDetection(&f.image, algorithm, &d.count, d.points.data(), maximum);
    return d;
}

// The first mismatching pixel, as "(x, y): got a, want b", or empty.
std::string first_difference(const Frame& got, const Frame& want) {
    // The bounds come from want, so got must be at least as large. A width or height of zero or
    // less runs no comparison and reports no difference. Row padding is not compared either.
    for (int y = 0; y < want.image.height; ++y) {
        for (int x = 0; x < want.image.width; ++x) {
            if (got.get(x, y) != want.get(x, y)) {
                std::ostringstream out;
                out << "(" << x << ", " << y << "): got " << got.get(x, y) << ", want " << want.get(x, y);
                return out.str();
            }
        }
    }
    return {};
}

// Checks a detection against the reference's found list: the count, that the
// points are the best-scoring ones in order of score (ties in any order), each
// found once, and that nothing is written beyond the count.
void expect_same_detection(const Detection& got, const std::vector<Found>& found, int maximum) {
    // A failed ASSERT leaves this helper only. The calling test carries on, so its later checks
    // must not depend on this one having passed.
    ASSERT_EQ(got.result, KZ_SUCCESS);
    // maximum may be negative, and then it is the expected count: with 7 found and a maximum of
    // -3, min gives -3. The size is cast to int first so that this comparison stays signed.
    const int expectedCount = std::min(static_cast<int>(found.size()), maximum);
    ASSERT_EQ(got.count, expectedCount);

    // Looks up the reference score by position, so that a returned point can be judged without
    // knowing its place in the reference's list.
    std::map<std::pair<int, int>, int> scoreAt;
    for (const Found& f : found) {
        scoreAt[{f.x, f.y}] = f.score;
    }
    std::vector<int> bestScores;
    for (const Found& f : found) {
        bestScores.push_back(f.score);
    }
    // Sorting through reverse iterators puts the highest score first, so bestScores[i] is the
    // score that the i-th returned point must have.
    std::sort(bestScores.rbegin(), bestScores.rend());

    std::map<std::pair<int, int>, int> seen;
    // Does not run for a count of zero or less, which keeps a negative expectedCount from being
    // used as an index.
    for (int i = 0; i < expectedCount; ++i) {
        const tagKZPoint p = got.points[i];
        const auto it = scoreAt.find({p.x, p.y});
        ASSERT_NE(it, scoreAt.end()) << "point " << i << " (" << p.x << ", " << p.y << ") was not found deviant";
        // Needed beside the score check: with two equal scores, one point listed twice would have
        // the right score in both places while the other point was missing.
        ASSERT_EQ(++seen[std::make_pair(p.x, p.y)], 1)
            << "point " << i << " (" << p.x << ", " << p.y << ") listed twice";
        // Compares scores and not positions, so points with equal scores may swap places. For
        // scores 692, 592 and 592, the last two entries may come in either order.
        EXPECT_EQ(it->second, bestScores[i]) << "point " << i << " (" << p.x << ", " << p.y << ")";
    }
    // A negative count is raised to zero before it becomes a size_t; otherwise it would turn into
    // a huge index and the loop would check nothing.
    for (size_t i = std::max(expectedCount, 0); i < got.points.size(); ++i) {
        EXPECT_EQ(got.points[i].x, kUnwritten.x) << "entry " << i << " beyond the count was written";
    }
}

// ---------------------------------------------------------------------------
// The ring test on one pixel

struct RingCase {
    // Printed when a check fails, since the parameter itself is hard to read in the output.
    const char* name;
    // Neighbours in this list are neighbours on the ring, and r7 is next to r0. The order
    // therefore matters for the activity, though not for the mean.
    int ring[8];  // r0 .. r7
    int centre;
    bool deviant;
    // The numbers fit deviation minus threshold, with the threshold at 8 times the activity and no
    // lower than 8. Ring 100, 110, ... has mean 105 and activity 10; centre 200 deviates by 95,
    // which gives 95 - 80 = 15. Centre 185 deviates by exactly 80 and is left alone.
    int score;
    // The centre's value after detection: the ring mean if it is deviant, otherwise the value it
    // had.
    int repaired;
};

// In the r7 case the mean is 110 and the deviation 140. Counting both steps of 80 gives activity
// 160 / 8 = 20 and threshold 160, so the pixel stays; without the step from r7 to r0 the threshold
// would be 80 and it would be repaired. Ring and centre values must stay within 255, because the
// table is also run on 8-bit frames.
const RingCase kRingCases[] = {
    {"flat ring, deviation 8 is not above 8", {100, 100, 100, 100, 100, 100, 100, 100}, 108, false, 0, 108},
    {"flat ring, deviation 9", {100, 100, 100, 100, 100, 100, 100, 100}, 109, true, 1, 100},
    {"flat ring, dark pixel", {100, 100, 100, 100, 100, 100, 100, 100}, 91, true, 1, 100},
    {"alternating ring: activity 10, mean 105", {100, 110, 100, 110, 100, 110, 100, 110}, 200, true, 15, 105},
    {"alternating ring, at the threshold", {100, 110, 100, 110, 100, 110, 100, 110}, 185, false, 0, 185},
    {"activity counts r7 against r0", {100, 100, 100, 100, 100, 100, 100, 180}, 250, false, 0, 250},
    {"mean rounds down", {0, 0, 0, 0, 0, 0, 0, 7}, 10, true, 2, 0},
};

// The second tuple member is the bit depth, so both the one-byte and the two-byte sample layouts
// meet the same cases.
class RingTest : public ::testing::TestWithParam<std::tuple<RingCase, int>> {};

TEST_P(RingTest, JudgesTheCentreOfAFiveByFiveFrame) {
    const auto& [c, depth] = GetParam();
    // In a frame of five by five, (2, 2) is the one pixel with two pixels on each side, so at most
    // one point can be found.
    Frame f(5, 5, depth);
    f.fill(depth == 8 ? 77 : 3000);  // pixels outside the ring play no part
    for (int i = 0; i < 8; ++i) {
        f.set(2 + kztest::deviant_reference::kRing[i][0], 2 + kztest::deviant_reference::kRing[i][1], c.ring[i]);
    }
    f.set(2, 2, c.centre);
    Frame expected = f;
    // The whole frame is compared with this later, so a repair that strays to another pixel fails
    // as well as a wrong mean.
    expected.set(2, 2, c.repaired);

    // The reference, which orders the randomised comparisons below, must agree
    // on the score as well.
    Frame byReference = f;
    // The reference repairs the frame it is given, which is why it gets its own copy and f reaches
    // the tested function unchanged.
    const std::vector<Found> found = kztest::deviant_reference::detect(byReference);
    ASSERT_EQ(found.size(), c.deviant ? 1u : 0u) << c.name;
    if (c.deviant) {
        EXPECT_EQ(found[0].score, c.score) << c.name;
    }

    const Detection d = detect(f, 10);
    ASSERT_EQ(d.result, KZ_SUCCESS);
    // Must be an ASSERT, because the block below reads points[0] as a found point.
    ASSERT_EQ(d.count, c.deviant ? 1 : 0) << c.name;
    if (c.deviant) {
        EXPECT_EQ(d.points[0].x, 2);
        EXPECT_EQ(d.points[0].y, 2);
    }
    EXPECT_EQ(first_difference(f, expected), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(BothDepths, RingTest,
                         ::testing::Combine(::testing::ValuesIn(kRingCases), ::testing::Values(8, 12)));

struct ExtremeCase {
    const char* name;
    int ring[8];
    int centre;
    // Concerns the centre alone. Other interior pixels of the frame may be deviant too, and these
    // are checked against the reference.
    bool deviant;
};

// Sums of eight samples near the top of the two-byte range.
const ExtremeCase kExtremeCases[] = {
    {"largest ring of 12-bit samples", {4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095}, 0, true},
    {"most active ring of 12-bit samples", {0, 4095, 0, 4095, 0, 4095, 0, 4095}, 4095, false},
    {"most active ring just above 12 bits", {0, 4096, 0, 4096, 0, 4096, 0, 4096}, 3000, false},
    {"flat ring just above 12 bits", {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096}, 5000, true},
    {"most active ring of 16-bit samples", {0, 65535, 0, 65535, 0, 65535, 0, 65535}, 65535, false},
    {"flat ring of 16-bit samples", {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535}, 0, true},
};

// The sums here straddle 16-bit limits. Eight samples of 4095 add up to 32760, which still fits a
// signed 16-bit integer, while eight of 4096 make 32768, which does not. Eight differences of
// 65535 come to 524280 and need a wider type altogether.
class ExtremeTest : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeTest, MatchesTheReference) {
    const ExtremeCase c = GetParam();
    // Seven by seven leaves nine pixels, (2, 2) to (4, 4), with two pixels on each side, so the
    // neighbours of the centre are judged as well.
    Frame f(7, 7, 16);
    f.fill(1000);
    for (int i = 0; i < 8; ++i) {
        f.set(3 + kztest::deviant_reference::kRing[i][0], 3 + kztest::deviant_reference::kRing[i][1], c.ring[i]);
    }
    f.set(3, 3, c.centre);
    Frame expected = f;
    const std::vector<Found> found = kztest::deviant_reference::detect(expected);
    // Checks the table entry against the reference first. For the ring 0, 4095, ... the mean is
    // 2047 and the centre deviates by 2048, far below 8 * 4095, so it is not deviant.
    ASSERT_EQ(std::count_if(found.begin(), found.end(), [](const Found& p) { return p.x == 3 && p.y == 3; }),
              c.deviant ? 1 : 0)
        << c.name;

    const Detection d = detect(f, 50);
    expect_same_detection(d, found, 50);
    EXPECT_EQ(first_difference(f, expected), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Detection, ExtremeTest, ::testing::ValuesIn(kExtremeCases));

// ---------------------------------------------------------------------------
// Repair during the scan

struct Pixel {
    int x;
    int y;
    int value;
};

struct ScanCase {
    const char* name;
    std::vector<Pixel> set;           // on a flat 12-bit frame of 1000
    // Compared position by position, so pixels with equal scores must be written here in the order
    // in which detection returns them.
    std::vector<tagKZPoint> deviant;  // in order of score
};

// A pixel of 1200 beside a hot pixel two to its left is deviant only once the
// hot pixel has been repaired: against 4000 its ring is far too active.
const ScanCase kScanCases[] = {
    {"right of a hot pixel", {{10, 10, 4000}, {12, 10, 1200}}, {{10, 10}, {12, 10}}},
    {"below a hot pixel", {{10, 10, 4000}, {10, 12, 1200}}, {{10, 10}, {10, 12}}},
    {"below left of a hot pixel", {{10, 10, 4000}, {8, 12, 1200}}, {{10, 10}, {8, 12}}},
    {"both column parities waiting at once",
     {{10, 10, 4000}, {11, 10, 3900}, {12, 10, 1200}, {13, 10, 1200}},
     {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
    {"across a block of the scan",
     {{64, 5, 4000}, {66, 5, 1200}, {65, 5, 3900}, {67, 5, 1200}},
     {{64, 5}, {65, 5}, {66, 5}, {67, 5}}},
    {"left of a hot pixel is judged before it", {{12, 10, 4000}, {10, 10, 1200}}, {{12, 10}}},
};

// Worked through for the first case: (10, 10) is repaired to (7 * 1000 + 1200) / 8 = 1025. The
// ring of (12, 10) then has mean 1003 and activity 50 / 8 = 6, so its deviation of 197 exceeds 48.
// With 4000 still in that ring the activity would be 750 and the threshold 6000.
class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, LaterPixelsSeeRepairedValues) {
    const ScanCase& c = GetParam();
    // Wide enough for the case around column 64 to keep its rings inside the image.
    Frame f(80, 16, 12);
    f.fill(1000);
    for (const Pixel& p : c.set) {
        f.set(p.x, p.y, p.value);
    }
    Frame expected = f;
    const std::vector<Found> found = kztest::deviant_reference::detect(expected);

    const Detection d = detect(f, 50);
    // Stops before the loop below, which indexes the returned points by the length of the expected
    // list.
    ASSERT_EQ(d.count, static_cast<int>(c.deviant.size())) << c.name;
    // Stricter than expect_same_detection, which accepts ties in either order. In the case with
    // both column parities, (12, 10) and (13, 10) both score 149, so a change in the order of ties
    // shows up here.
    for (size_t i = 0; i < c.deviant.size(); ++i) {
        EXPECT_EQ(d.points[i].x, c.deviant[i].x) << c.name << ", point " << i;
        EXPECT_EQ(d.points[i].y, c.deviant[i].y) << c.name << ", point " << i;
    }
    // Adds what the table leaves out: the scores behind the order and the untouched entries after
    // the count.
    expect_same_detection(d, found, 50);
    EXPECT_EQ(first_difference(f, expected), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Detection, ScanTest, ::testing::ValuesIn(kScanCases));

// ---------------------------------------------------------------------------
// Count and points

// Seven isolated deviant pixels on a flat frame; pixel i scores 100 * (i + 1) - 8.
Frame seven_deviant_pixels() {
    Frame f(40, 12, 12);
    f.fill(1000);
    const int order[7] = {3, 0, 6, 1, 5, 2, 4};  // scan order differs from score order
    for (int i = 0; i < 7; ++i) {
        // Columns lie five apart and rows alternate between 3 and 8, so no pixel lies in another's
        // ring and each ring is flat at 1000. The first one is 1000 + 100 * 4 = 1400 and scores
        // 400 - 8 = 392.
        f.set(3 + 5 * i, 3 + (i % 2) * 5, 1000 + 100 * (order[i] + 1));
    }
    return f;
}

struct MaximumCase {
    int maximum;
    int count;
};

// Covers a maximum above, equal to and below the seven deviant pixels, then zero and a negative
// one, which comes back as the count itself.
class MaximumTest : public ::testing::TestWithParam<MaximumCase> {};

TEST_P(MaximumTest, KeepsTheBestAndRepairsAll) {
    const MaximumCase c = GetParam();
    Frame f = seven_deviant_pixels();
    Frame expected = f;
    const std::vector<Found> found = kztest::deviant_reference::detect(expected);
    // Guards the table, whose counts assume seven deviant pixels.
    ASSERT_EQ(found.size(), 7u);

    const Detection d = detect(f, c.maximum);
    EXPECT_EQ(d.count, c.count);
    expect_same_detection(d, found, c.maximum);
    EXPECT_EQ(first_difference(f, expected), "") << "every deviant pixel is repaired, listed or not";
}

INSTANTIATE_TEST_SUITE_P(Detection, MaximumTest,
                         ::testing::Values(MaximumCase{50, 7}, MaximumCase{7, 7}, MaximumCase{5, 5}, MaximumCase{1, 1},
                                           MaximumCase{0, 0}, MaximumCase{-3, -3}));

TEST(DeviantPixelDetection, WritesNoMoreThanMaximumPoints) {
    Frame f = seven_deviant_pixels();
    // There is no spare entry here, so a fourth point would be written past the end of the
    // vector's memory, where the address sanitizer can catch it.
    Detection d = detect(f, 3, 3);  // the array holds exactly maximum entries
    EXPECT_EQ(d.count, 3);
}

TEST(DeviantPixelDetection, OtherAlgorithmsTouchNothing) {
    for (const int algorithm : {0, 2, -1}) {
        Frame f = seven_deviant_pixels();
        const Frame before = f;
        // The -1 asks for the default array size and is spelled out only to reach the algorithm
        // argument.
        const Detection d = detect(f, 10, -1, static_cast<KZDPCAlgorithm>(algorithm));
        EXPECT_EQ(d.result, KZ_SUCCESS);
        // An unknown algorithm still returns success, so a caller cannot learn from the result
        // that the count was left unset.
        EXPECT_EQ(d.count, -12345) << "algorithm " << algorithm;
        EXPECT_EQ(d.points[0].x, kUnwritten.x) << "algorithm " << algorithm;
        EXPECT_EQ(first_difference(f, before), "") << "algorithm " << algorithm;
    }
}

struct SizeCase {
    int width;
    int height;
};

// Pairs each size with one-byte and two-byte samples. The sizes have at least one side below five,
// zero and negative ones included, so no pixel has a complete ring.
class TooSmallTest : public ::testing::TestWithParam<std::tuple<SizeCase, int>> {};

// The buffers are exactly as large as the records say, so any read of a
// pixel that does not exist is caught under the address sanitizer.
TEST_P(TooSmallTest, FindsNothingAndReadsNothingOutside) {
    const auto& [size, depth] = GetParam();
    Frame f(size.width, size.height, depth);
    for (size_t i = 0; i < f.bytes.size(); ++i) {
        // A varied pattern, reduced to a byte by the cast, makes a stray write likely to change
        // something.
        f.bytes[i] = static_cast<unsigned char>(i * 37);
    }
    const Frame before = f;
    const Detection d = detect(f, 10);
    EXPECT_EQ(d.result, KZ_SUCCESS);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.points[0].x, kUnwritten.x);
    // Compares the raw bytes, because first_difference looks at no pixel when a side is zero or
    // negative and leaves out padding.
    EXPECT_EQ(f.bytes, before.bytes);

    const Detection negative = detect(f, -2);
    EXPECT_EQ(negative.count, -2) << "the count is min(found, maximum) here too";
}

INSTANTIATE_TEST_SUITE_P(Detection, TooSmallTest,
                         ::testing::Combine(::testing::Values(SizeCase{4, 4}, SizeCase{4, 9}, SizeCase{9, 4},
                                                              SizeCase{0, 0}, SizeCase{-3, 8}, SizeCase{8, -3}),
                                            ::testing::Values(8, 12)));

TEST(DeviantPixelDetection, FiveByFiveReadsOnlyItsOwnPixels) {
    // The smallest frame with a pixel to judge. Its ring reaches the edge of the image, so a read
    // that goes further leaves the buffer.
    for (const int depth : {8, 12}) {
        Frame f(5, 5, depth);
        f.fill(10);
        f.set(2, 2, 200);
        const Detection d = detect(f, 4);
        EXPECT_EQ(d.count, 1);
        EXPECT_EQ(f.get(2, 2), 10);
    }
}

TEST(DeviantPixelDetection, MissingRecordsTouchNothing) {
    Frame f = seven_deviant_pixels();
    const Frame before = f;
    int count = -12345;
    tagKZPoint points[10];
    std::fill(std::begin(points), std::end(points), kUnwritten);
    // Each of these calls lacks one record, and the checks after them show that the records that
    // were given stay untouched too.
    EXPECT_EQ(KZ_DeviantPixelDetection(nullptr, kDetect, &count, points, 10), KZ_SUCCESS);
    EXPECT_EQ(KZ_DeviantPixelDetection(&f.image, kDetect, nullptr, points, 10), KZ_SUCCESS);
    EXPECT_EQ(KZ_DeviantPixelDetection(&f.image, kDetect, &count, nullptr, 10), KZ_SUCCESS);
    EXPECT_EQ(count, -12345);
    EXPECT_EQ(points[0].x, kUnwritten.x);
    EXPECT_EQ(first_difference(f, before), "");

    // Copies the image record, so clearing its data pointer leaves f.image as it was.
    tagKZMonoImage noPixels = f.image;
    noPixels.data = nullptr;
    EXPECT_EQ(KZ_DeviantPixelDetection(&noPixels, kDetect, &count, points, 10), KZ_SUCCESS);
    // Unlike a missing record, an image without pixel data does set the count: nothing is found,
    // and min(0, 10) is 0.
    EXPECT_EQ(count, 0);
}

TEST(DeviantPixelDetection, UsesHalfThePitchAsRowStepOfTwoByteSamples) {
    // pitch 2 * width: the row step is width samples, not pitch.
    Frame f(9, 9, 12);
    // The premise of the test: without padding, 9 samples of two bytes make a pitch of 18 bytes.
    ASSERT_EQ(f.image.pitch, 18);
    f.fill(500);
    // This is sample 6 * 9 + 4 = 58. With a row step of 18 samples it would be taken for (4, 3),
    // since 3 * 18 + 4 = 58, so the reported y tells the two apart.
    f.set(4, 6, 900);
    const Detection d = detect(f, 4);
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.points[0].x, 4);
    EXPECT_EQ(d.points[0].y, 6);
    EXPECT_EQ(f.get(4, 6), 500);
}

TEST(DeviantPixelDetection, FiveArgumentCorrectionDetects) {
    Frame a = seven_deviant_pixels();
    Frame b = a;
    const Detection viaDetection = detect(a, 5);
    // Nine entries match what detect allocates for a maximum of 5.
    Detection viaCorrection{KZ_FAILURE, 0, std::vector<tagKZPoint>(9, kUnwritten)};
    viaCorrection.result =
        KZ_DeviantPixelCorrection(&b.image, kDetect, &viaCorrection.count, viaCorrection.points.data(), 5);
    EXPECT_EQ(viaCorrection.result, KZ_SUCCESS);
    // Must hold before the loop, which indexes both arrays with one count.
    ASSERT_EQ(viaCorrection.count, viaDetection.count);
    for (int i = 0; i < viaDetection.count; ++i) {
        EXPECT_EQ(viaCorrection.points[i].x, viaDetection.points[i].x) << "point " << i;
        EXPECT_EQ(viaCorrection.points[i].y, viaDetection.points[i].y) << "point " << i;
    }
    // Both calls list five points but repair all seven pixels, so the two frames must end up
    // equal.
    EXPECT_EQ(first_difference(b, a), "");
}

// ---------------------------------------------------------------------------
// Randomised comparison with the reference

struct RandomFrame {
    Frame frame;
    // The limit to pass to detection. It is drawn together with the frame so that one seed settles
    // the whole case.
    int maximum;
};

// A textured frame with clusters of deviant pixels: single ones, pairs two
// apart in every direction, neighbours, short runs, bright and dark.
RandomFrame make_random_frame(std::mt19937& rng) {
    // Both bounds are included, and lo must not exceed hi. Results depend on the order of draws,
    // so adding or moving one changes what each seed produces.
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int depths[] = {8, 12, 16};
    const int depth = depths[uniform(0, 2)];
    const int top = depth == 8 ? 255 : (1 << depth) - 1;
    // At least five each way, so there is a pixel to judge; the correction test also needs this
    // for its ranges from 2 to width - 3 and height - 3.
    const int width = uniform(5, 150);
    const int height = uniform(5, 24);
    // Extra bytes at the end of each row. They are kept even for two-byte samples, so that the
    // pitch remains a whole number of samples.
    const int pad = depth == 8 ? uniform(0, 5) : 2 * uniform(0, 3);
    RandomFrame r{Frame(width, height, depth, pad), 0};
    Frame& f = r.frame;

    const int base = uniform(top / 8, top / 2);
    const int noise = uniform(0, top / 40);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // noise + 1 keeps the remainder defined when noise is zero. The clamp keeps the sum
            // within the sample range.
            f.set(x, y, std::clamp(base + (x * 3 + y * 5) % (noise + 1) + uniform(-noise, noise), 0, top));
        }
    }
    const int clusters = uniform(0, width * height / 40 + 1);
    for (int i = 0; i < clusters; ++i) {
        const int x = uniform(0, width - 1);
        const int y = uniform(0, height - 1);
        const int kind = uniform(0, 5);
        const int steps[6][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0}, {-2, 2}};
        // Kind 0 has a step of (0, 0), so a longer run would only overwrite the same pixel.
        const int length = kind == 0 ? 1 : uniform(2, 4);
        for (int k = 0; k < length; ++k) {
            const int px = x + k * steps[kind][0];
            const int py = y + k * steps[kind][1];
            // A run may leave the frame; those pixels are dropped and not moved back inside, which
            // also gives runs cut off at the border.
            if (px >= 0 && px < width && py >= 0 && py < height) {
                // About one pixel in four is dark and the others are bright, so deviations occur
                // in both directions.
                f.set(px, py, uniform(0, 3) == 0 ? uniform(0, top / 16) : uniform(top / 2, top));
            }
        }
    }
    // The largest value exceeds the 150 * 24 = 3600 pixels a frame can have, so there the limit
    // does not cut the list.
    const int maxima[] = {-1, 0, 1, 3, 10, 100000};
    r.maximum = maxima[uniform(0, 5)];
    return r;
}

TEST(DeviantPixelDetection, MatchesTheReferenceOnRandomFrames) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        RandomFrame r = make_random_frame(rng);
        Frame expected = r.frame;
        const std::vector<Found> found = kztest::deviant_reference::detect(expected);

        // Names the seed and sizes in a failure, which is enough to build the same frame again
        // with the same standard library.
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed << ", " << r.frame.image.width << " x " << r.frame.image.height << " at "
                     << r.frame.image.bitDepth << " bits, maximum " << r.maximum);
        const Detection d = detect(r.frame, r.maximum);
        expect_same_detection(d, found, r.maximum);
        // The ASSERT ends the run at the first seed whose pixels differ, while a failure inside
        // expect_same_detection lets the loop go on.
        ASSERT_EQ(first_difference(r.frame, expected), "");
    }
}

// ---------------------------------------------------------------------------
// Correction

TEST(DeviantPixelCorrection, MatchesTheReferenceOnRandomLists) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        RandomFrame r = make_random_frame(rng);
        const int width = r.frame.image.width;
        const int height = r.frame.image.height;
        auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        // Interior points with repeats and neighbours two apart, so that
        // later points see earlier corrections.
        std::vector<tagKZPoint> points;
        const int n = uniform(1, 40);
        for (int i = 0; i < n; ++i) {
            if (!points.empty() && uniform(0, 2) == 0) {
                tagKZPoint p = points[uniform(0, static_cast<int>(points.size()) - 1)];
                // Moves by -2, 0 or 2 in each direction, so a zero move in both repeats the point.
                // The clamp keeps the ring inside the image: for width 5 the one possible column
                // is 2.
                p.x = std::clamp(p.x + 2 * uniform(-1, 1), 2, width - 3);
                p.y = std::clamp(p.y + 2 * uniform(-1, 1), 2, height - 3);
                points.push_back(p);
            } else {
                points.push_back({uniform(2, width - 3), uniform(2, height - 3)});
            }
        }
        Frame expected = r.frame;
        // Corrections apply in list order, and a later point may read an earlier result, so both
        // sides must get the same list in the same order.
        kztest::deviant_reference::correct(expected, n, points.data());

        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        EXPECT_EQ(KZ_DeviantPixelCorrection(&r.frame.image, n, points.data()), KZ_SUCCESS);
        ASSERT_EQ(first_difference(r.frame, expected), "");
    }
}

TEST(DeviantPixelCorrection, RepairsTheListedPixelsOfADetection) {
    Frame detected = seven_deviant_pixels();
    Frame corrected = seven_deviant_pixels();
    const Detection d = detect(detected, 50);
    ASSERT_EQ(d.count, 7);
    // The list is ordered by score and not by scan, which makes no difference here: the rings do
    // not overlap the other deviant pixels, so each mean is 1000 in either order.
    EXPECT_EQ(KZ_DeviantPixelCorrection(&corrected.image, d.count, d.points.data()), KZ_SUCCESS);
    EXPECT_EQ(first_difference(corrected, detected), "");
}

TEST(DeviantPixelCorrection, SamePointTwiceWritesTheSameMean) {
    Frame f(9, 9, 8);
    f.fill(40);
    f.set(4, 4, 250);
    f.set(6, 4, 80);  // in the ring of (4, 4): mean (7 * 40 + 80) / 8 = 45
    const tagKZPoint twice[] = {{4, 4}, {4, 4}};
    EXPECT_EQ(KZ_DeviantPixelCorrection(&f.image, 2, twice), KZ_SUCCESS);
    // The second pass gives 45 again because the ring does not include the centre, so the first
    // repair cannot affect its own mean.
    EXPECT_EQ(f.get(4, 4), 45);

    // Correcting (6, 4) first puts (4, 4)'s repaired value into the later ring.
    f.set(4, 4, 250);
    const tagKZPoint chained[] = {{4, 4}, {6, 4}, {4, 4}};
    EXPECT_EQ(KZ_DeviantPixelCorrection(&f.image, 3, chained), KZ_SUCCESS);
    // (280 + 45) / 8 rounds down to 40. Had the old value 250 been read, the result would be 530 /
    // 8 = 66.
    EXPECT_EQ(f.get(6, 4), (7 * 40 + 45) / 8);
    // The last entry reads the new 40 at (6, 4), so the mean is 320 / 8 = 40 and no longer 45.
    EXPECT_EQ(f.get(4, 4), (7 * 40 + (7 * 40 + 45) / 8) / 8);
}

TEST(DeviantPixelCorrection, CorrectsNothingForNoCountOrRecords) {
    Frame f = seven_deviant_pixels();
    const Frame before = f;
    // This is a deviant pixel of the frame, with value 1400, so a correction made by mistake would
    // change it to 1000.
    const tagKZPoint point{3, 3};
    for (const int count : {0, -1, -100000}) {
        EXPECT_EQ(KZ_DeviantPixelCorrection(&f.image, count, &point), KZ_SUCCESS);
    }
    EXPECT_EQ(KZ_DeviantPixelCorrection(&f.image, 1, nullptr), KZ_SUCCESS);
    EXPECT_EQ(KZ_DeviantPixelCorrection(nullptr, 1, &point), KZ_SUCCESS);
    EXPECT_EQ(first_difference(f, before), "");
}

TEST(DeviantPixelCorrection, SkipsPointsWhoseRingLeavesTheImage) {
    for (const int depth : {8, 12}) {
        Frame f(8, 6, depth);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                f.set(x, y, 10 * x + y);
            }
        }
        const Frame before = f;
        // With 8 columns and 6 rows, a complete ring needs x from 2 to 5 and y from 2 to 3. The
        // first four points each miss one limit by one. The value 1 << 30 would overflow a 32-bit
        // offset once multiplied by the row step.
        const tagKZPoint outside[] = {{1, 3}, {3, 1}, {6, 3}, {3, 4}, {-100, 3}, {3, 1 << 30}, {0, 0}, {7, 5}};
        EXPECT_EQ(KZ_DeviantPixelCorrection(&f.image, 8, outside), KZ_SUCCESS);
        EXPECT_EQ(first_difference(f, before), "") << depth << " bits";

        Frame tiny(4, 4, depth);
        // Two pixels lie to the left and above, but one to the right and below, so the ring does
        // not fit. The result is all that is compared; a read outside is left to the address
        // sanitizer.
        const tagKZPoint centre{2, 2};
        EXPECT_EQ(KZ_DeviantPixelCorrection(&tiny.image, 1, &centre), KZ_SUCCESS);
    }
}

}  // namespace
