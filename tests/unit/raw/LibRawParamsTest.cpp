// Translation of TRAWParameters to and from LibRaw's processing parameters, on a bare handle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "raw/LibRawParams.h"

using namespace dravik::raw;

namespace {

// A LibRaw handle as a freshly opened file would have it: LibRaw's own defaults.
struct LibRawHandle {
    // Deleter for the unique_ptr below: it hands the handle back to libraw_close, so each
    // LibRawHandle is released when it leaves scope, even when an ASSERT ends the test early.
    struct Close {
        void operator()(libraw_data_t* d) const { libraw_close(d); }
    };
    // Every test builds a new handle, so each case starts from the parameters libraw_init left,
    // not from what an earlier case wrote.
    std::unique_ptr<libraw_data_t, Close> data{libraw_init(0)};
    // WriteRAWParameters writes into this block; ReadRAWParameters takes the whole *data, so tests
    // set params() fields and color/sizes fields side by side.
    libraw_output_params_t& params() { return data->params; }
};

// Parameters that differ from a default TRAWParameters only in white-balance mode and the three
// slider multipliers.
TRAWParameters withWhiteBalance(TWhiteBalance wb, TCChannelCorr mul)
{
    TRAWParameters p;
    p.WhiteBalance = wb;
    p.WhiteBalanceManualMul = mul;
    return p;
}

} // namespace

// Automatic sets only use_auto_wb, from-camera only use_camera_wb, and manual sets neither. All
// modes still write user_mul, and sliders at 0 give 2, 1, 2, 1. The table fits m0 = 2 + R/100, m2
// = 2 + B/100 and m1 = m3 = 1 + G/200, so sliders -50, -100, 50 give 1.5, 0.5, 2.5, 0.5.
TEST(WriteRAWParameters, WhiteBalanceModeAndMultipliers)
{
    struct Case {
        TWhiteBalance wb;
        TCChannelCorr mul;
        int autoWb, cameraWb;
        float m0, m1, m2, m3;
    };
    const Case cases[] = {
        {wbAutomatic, {0, 0, 0}, 1, 0, 2.0f, 1.0f, 2.0f, 1.0f},
        {wbFromCamera, {0, 0, 0}, 0, 1, 2.0f, 1.0f, 2.0f, 1.0f},
        {wbManual, {0, 0, 0}, 0, 0, 2.0f, 1.0f, 2.0f, 1.0f},
        {wbManual, {-100, 100, 100}, 0, 0, 1.0f, 1.5f, 3.0f, 1.5f},
        {wbManual, {-50, -100, 50}, 0, 0, 1.5f, 0.5f, 2.5f, 0.5f},
    };
    for (const Case& c : cases) {
        LibRawHandle h;
        WriteRAWParameters(h.params(), withWhiteBalance(c.wb, c.mul), false, 0);
        SCOPED_TRACE(testing::Message() << "wb " << int(c.wb) << " mul " << c.mul.R << "," << c.mul.G << "," << c.mul.B);
        EXPECT_EQ(h.params().use_auto_wb, c.autoWb);
        EXPECT_EQ(h.params().use_camera_wb, c.cameraWb);
        EXPECT_FLOAT_EQ(h.params().user_mul[0], c.m0);
        EXPECT_FLOAT_EQ(h.params().user_mul[1], c.m1);
        EXPECT_FLOAT_EQ(h.params().user_mul[2], c.m2);
        EXPECT_FLOAT_EQ(h.params().user_mul[3], c.m3);
    }
}

// half_size becomes 1 only when HalfSize is set and the third argument, which forces full size, is
// false.
TEST(WriteRAWParameters, HalfSizeUnlessForcedFull)
{
    struct Case {
        bool half, force;
        int expected;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 0}, Case{false, true, 0}}) {
        LibRawHandle h;
        TRAWParameters p;
        p.HalfSize = c.half;
        WriteRAWParameters(h.params(), p, c.force, 0);
        EXPECT_EQ(h.params().half_size, c.expected) << "half " << c.half << " force " << c.force;
    }
}

// The table fits gamm[0] = 1 / (2.222 × (1 + Gamma/100)): 50 gives 1/3.333 and -50 gives 1/1.111.
// gamm[1] copies GammaSlope unchanged.
TEST(WriteRAWParameters, GammaPowerAndSlope)
{
    struct Case {
        int gamma;
        double power;
    };
    const Case cases[] = {{0, 1 / 2.222}, {100, 1 / 4.444}, {50, 1 / 3.333}, {-50, 1 / 1.111}};
    for (const Case& c : cases) {
        LibRawHandle h;
        TRAWParameters p;
        p.Gamma = c.gamma;
        p.GammaSlope = 3.75f;
        WriteRAWParameters(h.params(), p, false, 0);
        EXPECT_NEAR(h.params().gamm[0], c.power, 1e-12) << "Gamma " << c.gamma;
        EXPECT_DOUBLE_EQ(h.params().gamm[1], 3.75);
    }
    // Gamma 0 is exactly what "-g 2.222 4.5" asks of LibRaw's own tool.
    LibRawHandle h;
    // A default TRAWParameters must yield exactly 1/2.222 and a slope of 4.5. EXPECT_EQ rather
    // than NEAR means Gamma 0 has to produce the same double as the literal division.
    WriteRAWParameters(h.params(), TRAWParameters{}, false, 0);
    EXPECT_EQ(h.params().gamm[0], 1.0 / 2.222);
    EXPECT_EQ(h.params().gamm[1], 4.5);
}

// At -100 the power formula above would divide by zero, and below it would turn negative. The test
// requires a finite, positive gamm[0] for all three inputs.
TEST(WriteRAWParameters, GammaAtOrBelowMinus100StaysFinite)
{
    for (int gamma : {-100, -101, -1000000}) {
        LibRawHandle h;
        TRAWParameters p;
        p.Gamma = gamma;
        WriteRAWParameters(h.params(), p, false, 0);
        EXPECT_TRUE(std::isfinite(h.params().gamm[0])) << gamma;
        EXPECT_GT(h.params().gamm[0], 0) << gamma;
    }
}

// Any nonzero shift sets exp_correc and no_auto_bright. Positive shifts fit 1 + 7·s/100 (50 → 4.5,
// 1 → 1.07) and negative ones fit 1 + 0.75·s/100 (-50 → 0.625). exp_preser is the preservation
// divided by 100.
TEST(WriteRAWParameters, ExposureShiftAndHighlightPreservation)
{
    struct Case {
        int shift;
        uint8_t preserve;
        float expShift, expPreser;
    };
    const Case cases[] = {
        {-100, 0, 0.25f, 0.0f}, {-50, 40, 0.625f, 0.4f}, {50, 100, 4.5f, 1.0f}, {100, 1, 8.0f, 0.01f}, {1, 0, 1.07f, 0.0f},
    };
    for (const Case& c : cases) {
        LibRawHandle h;
        TRAWParameters p;
        p.ExposureShift = c.shift;
        p.ExposurePreserveHls = c.preserve;
        WriteRAWParameters(h.params(), p, false, 0);
        EXPECT_EQ(h.params().exp_correc, 1) << c.shift;
        EXPECT_EQ(h.params().no_auto_bright, 1) << c.shift;
        EXPECT_FLOAT_EQ(h.params().exp_shift, c.expShift) << c.shift;
        EXPECT_FLOAT_EQ(h.params().exp_preser, c.expPreser) << c.shift;
    }

    // Shift 0 switches both flags off and leaves the factor and preservation as they were.
    LibRawHandle h;
    // Nonzero values written before the call make "left as it was" distinguishable from a reset to
    // LibRaw's defaults.
    h.params().exp_correc = h.params().no_auto_bright = 1;
    h.params().exp_shift = 3.5f;
    h.params().exp_preser = 0.7f;
    TRAWParameters p;
    p.ExposurePreserveHls = 90;
    WriteRAWParameters(h.params(), p, false, 0);
    EXPECT_EQ(h.params().exp_correc, 0);
    EXPECT_EQ(h.params().no_auto_bright, 0);
    EXPECT_FLOAT_EQ(h.params().exp_shift, 3.5f);
    EXPECT_FLOAT_EQ(h.params().exp_preser, 0.7f);
}

// fbdd_noiserd takes the enum's integer value. Both levels fit 0.005 + 0.00045·v (30 → 0.0185, 100
// → 0.05), and cfa_clean is 1 in each case with a nonzero level. With both sliders at 0, the
// result is all zero, not 0.005.
TEST(WriteRAWParameters, ImpulseAndChannelNoiseReduction)
{
    struct Case {
        TNoiseReductionFBDD fbdd;
        uint8_t luma, color;
        TNoiseCleaning expected;
    };
    const Case cases[] = {
        {nrNone, 0, 0, {0, 0, 0}},
        {nrLight, 0, 30, {1, 0.005, 0.0185}},
        {nrFull, 100, 0, {1, 0.05, 0.005}},
        {nrNone, 50, 50, {1, 0.0275, 0.0275}},
    };
    for (const Case& c : cases) {
        LibRawHandle h;
        TRAWParameters p;
        p.NoiseReductionFBDD = c.fbdd;
        p.NoiseReductionLuminance = c.luma;
        p.NoiseReductionColor = c.color;
        const TNoiseCleaning nc = WriteRAWParameters(h.params(), p, false, 0);
        SCOPED_TRACE(testing::Message() << "luma " << int(c.luma) << " color " << int(c.color));
        EXPECT_EQ(h.params().fbdd_noiserd, int(c.fbdd));
        EXPECT_EQ(nc.cfa_clean, c.expected.cfa_clean);
        EXPECT_NEAR(nc.lclean, c.expected.lclean, 1e-12);
        EXPECT_NEAR(nc.cclean, c.expected.cclean, 1e-12);
    }
}

// A nonzero offset gives user_black = file level + offset (512 + 10 = 522). user_cblack gets the
// offset in entries 0 and 2 and twice the offset in 1 and 3. Offset 0 leaves the file's level
// alone: user_black -1 and every user_cblack entry -1000001.
TEST(WriteRAWParameters, BlackLevelOffsetsTheFilesOwn)
{
    struct Case {
        int offset, fileBlack;
        int userBlack;
        int cblack[4];
    };
    const Case cases[] = {
        {0, 512, -1, {-1000001, -1000001, -1000001, -1000001}},
        {10, 512, 522, {10, 20, 10, 20}},
        {-5, 100, 95, {-5, -10, -5, -10}},
    };
    for (const Case& c : cases) {
        LibRawHandle h;
        TRAWParameters p;
        p.BlackLevel = c.offset;
        p.BlackLevelCh = {7, 8, 9}; // never written
        WriteRAWParameters(h.params(), p, false, c.fileBlack);
        EXPECT_EQ(h.params().user_black, c.userBlack) << c.offset;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(h.params().user_cblack[i], c.cblack[i]) << c.offset << " entry " << i;
    }
}

// The codes pair ifNone–0, ifDeg90–6, ifDeg180–3 and ifDeg270–5. FlipToLibRaw returns its second
// argument for a value outside the enum. FlipFromLibRaw also accepts degree values and returns its
// fallback for mirrored or unknown codes.
TEST(LibRawOrientation, CodesBothWays)
{
    struct Case {
        TImageFlip flip;
        int code;
    };
    for (const Case& c : {Case{ifNone, 0}, Case{ifDeg90, 6}, Case{ifDeg180, 3}, Case{ifDeg270, 5}}) {
        EXPECT_EQ(FlipToLibRaw(c.flip, 99), c.code);
        // The fallback always differs from the expected flip, so a decoder that fell back could
        // not pass by accident.
        EXPECT_EQ(FlipFromLibRaw(c.code, ifDeg180 == c.flip ? ifNone : ifDeg180), c.flip);
    }
    EXPECT_EQ(FlipToLibRaw(TImageFlip(7), 4), 4) << "an unknown value leaves user_flip";
    EXPECT_EQ(FlipFromLibRaw(90, ifNone), ifDeg90);
    EXPECT_EQ(FlipFromLibRaw(180, ifNone), ifDeg180);
    EXPECT_EQ(FlipFromLibRaw(270, ifNone), ifDeg270);
    for (int mirrored : {1, 2, 4, 7, -1})
        EXPECT_EQ(FlipFromLibRaw(mirrored, ifDeg270), ifDeg270) << mirrored;
}

// From a fresh handle, BlackLevel reads color.black, BlackLevelCh reads cblack[0..2], and flip 6
// reads as ifDeg90. WhiteBalance keeps the caller's value, while ExposurePreserveHls is
// overwritten even though the caller set it to 50.
TEST(ReadRAWParameters, LibRawDefaultsGiveNeutralValuesAndTheFilesBlackLevel)
{
    LibRawHandle h;
    h.data->color.black = 512;
    h.data->color.cblack[0] = 3;
    h.data->color.cblack[1] = 4;
    h.data->color.cblack[2] = 5;
    h.data->sizes.flip = 6;
    TRAWParameters d;
    d.WhiteBalance = wbManual;
    d.ExposurePreserveHls = 50;
    ReadRAWParameters(*h.data, d);
    EXPECT_FALSE(d.HalfSize);
    EXPECT_EQ(d.WhiteBalance, wbManual) << "white balance mode is not read";
    EXPECT_EQ(d.Gamma, 0);
    EXPECT_FLOAT_EQ(d.GammaSlope, 4.5f);
    EXPECT_EQ(d.ExposureShift, 0);
    EXPECT_EQ(d.ExposurePreserveHls, 0);
    EXPECT_EQ(d.NoiseReductionFBDD, nrNone);
    EXPECT_EQ(d.NoiseReductionLuminance, 0);
    EXPECT_EQ(d.NoiseReductionColor, 0);
    EXPECT_EQ(d.BlackLevel, 512);
    EXPECT_EQ(d.BlackLevelCh, (TCChannelCorr{3, 4, 5}));
    EXPECT_EQ(d.Flip, ifDeg90);
}

// Multipliers are read back into slider values from whichever source array holds them. The
// "Written" rows check that multipliers produced for sliders 0, 0, 0 read back as 0, 0, 0.
TEST(ReadRAWParameters, WhiteBalanceFromTheFirstSourceThatApplies)
{
    enum Source { AsShot, Written, Daylight };
    struct Case {
        Source source;
        float m[4];
        TCChannelCorr expected;
    };
    const Case cases[] = {
        {AsShot, {2.0f, 1.0f, 1.5f, 1.0f}, {0, 0, -25}},
        {AsShot, {1.0f, 1.0f, 2.0f, 1.0f}, {-50, 0, 0}},
        {AsShot, {1.0f, 2.0f, 1.0f, 2.0f}, {-50, 100, -50}},
        {Daylight, {2.0f, 1.0f, 1.5f, 0.0f}, {0, -50, -25}},
        // Multipliers that our own write produced for sliders 0, 0, 0.
        {Written, {2.0f, 1.0f, 2.0f, 1.0f}, {0, 0, 0}},
        {Written, {1.5f, 1.0f, 3.0f, 1.0f}, {-50, -33, 0}},
    };
    for (const Case& c : cases) {
        LibRawHandle h;
        // Only the chosen array is filled; the other two stay as libraw_init left them.
        float* target = c.source == AsShot ? h.data->color.cam_mul
                        : c.source == Written ? h.params().user_mul
                                              : h.data->color.pre_mul;
        std::memcpy(target, c.m, sizeof c.m);
        TRAWParameters d;
        ReadRAWParameters(*h.data, d);
        EXPECT_EQ(d.WhiteBalanceManualMul, c.expected)
            << "source " << int(c.source) << " got " << d.WhiteBalanceManualMul.R << "," << d.WhiteBalanceManualMul.G
            << "," << d.WhiteBalanceManualMul.B;
    }
}

// The exposure read inverts the write mapping (8.0 → 100, 0.25 → -100, 1.0 → 0). A written
// user_black of 522 is taken as is, not as 10 above color.black.
TEST(ReadRAWParameters, ExposureGammaAndBlackFromWrittenValues)
{
    struct Case {
        float expShift;
        int shift;
    };
    for (const Case& c : {Case{0.25f, -100}, Case{0.625f, -50}, Case{1.0f, 0}, Case{4.5f, 50}, Case{8.0f, 100}}) {
        LibRawHandle h;
        h.params().exp_shift = c.expShift;
        TRAWParameters d;
        ReadRAWParameters(*h.data, d);
        EXPECT_EQ(d.ExposureShift, c.shift) << c.expShift;
    }

    LibRawHandle h;
    h.data->color.black = 512;
    h.params().user_black = 522;
    // user_cblack[1] stays at its default, and the test expects 0 for it, so BlackLevelCh is {10,
    // 0, 30}.
    h.params().user_cblack[0] = 10;
    h.params().user_cblack[2] = 30;
    h.params().gamm[0] = 1 / 4.444;
    TRAWParameters d;
    ReadRAWParameters(*h.data, d);
    EXPECT_EQ(d.BlackLevel, 522);
    EXPECT_EQ(d.BlackLevelCh, (TCChannelCorr{10, 0, 30}));
    EXPECT_EQ(d.Gamma, 100);
}

// Degenerate LibRaw values must saturate or clamp instead of overflowing. A zero gamma power and
// an infinite exposure factor both read as INT32_MAX. An out-of-range fbdd code reads as no more
// than nrFull.
TEST(ReadRAWParameters, HostileValuesNeverOverflow)
{
    LibRawHandle h;
    h.params().gamm[0] = 0;                    // 1/0
    h.params().user_mul[0] = 1;                // written multipliers with a zero green
    h.params().user_mul[1] = 0;
    h.params().exp_shift = std::numeric_limits<float>::infinity();
    h.params().fbdd_noiserd = 77;
    TRAWParameters d;
    ReadRAWParameters(*h.data, d);
    EXPECT_EQ(d.Gamma, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(d.ExposureShift, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(d.WhiteBalanceManualMul, (TCChannelCorr{0, -100, 0})) << "0/0 reads as 0";
    EXPECT_LE(int(d.NoiseReductionFBDD), int(nrFull));
}

// The model array is filled to its end with no terminator, and the test expects every byte to be
// read and none beyond. ISO and focal length are truncated (84.9 → 84, 37.6 → 37). DateAndTime is
// Unix seconds / 86400 + 25569, so 43200 extra seconds add half a day.
TEST(ReadEXIFData, ShootingDataAndDayCount)
{
    LibRawHandle h;
    std::strcpy(h.data->idata.make, "Kodak");
    std::memset(h.data->idata.model, 'M', sizeof h.data->idata.model); // no terminating zero
    h.data->other.aperture = 6.2f;
    h.data->other.shutter = 1 / 230.0f;
    h.data->other.iso_speed = 84.9f;
    h.data->other.focal_len = 37.6f;
    h.data->other.shot_order = 3;
    std::strcpy(h.data->other.artist, "A. Author");
    std::strcpy(h.data->other.desc, "DC0003M");

    struct Case {
        long long timestamp;
        double days;
    };
    const Case cases[] = {
        {0, 25569.0},                        // 1 January 1970, midnight
        {86400 + 43200, 25570.5},            // 2 January 1970, noon
        {861782447, 35543.33387731481},      // 1997-04-23 08:00:47
        {-1, 4294967295.0 / 86400 + 25569}, // read as unsigned 32-bit
    };
    for (const Case& c : cases) {
        // One handle serves all cases; only the timestamp changes, so the other fields are checked
        // against the same input each time.
        h.data->other.timestamp = time_t(c.timestamp);
        TEXIFData e;
        ReadEXIFData(*h.data, e);
        EXPECT_NEAR(e.DateAndTime, c.days, 1e-9) << c.timestamp;
        EXPECT_EQ(e.Make, QStringLiteral("Kodak"));
        EXPECT_EQ(e.Model, QString(int(sizeof h.data->idata.model), QLatin1Char('M')));
        EXPECT_FLOAT_EQ(e.Aperture, 6.2f);
        EXPECT_FLOAT_EQ(e.ShutterSpeed, 1 / 230.0f);
        EXPECT_EQ(e.ISO, 84);
        EXPECT_EQ(e.FocalLength, 37);
        EXPECT_EQ(e.ShotOrder, 3);
        EXPECT_EQ(e.Artist, QStringLiteral("A. Author"));
        EXPECT_EQ(e.Description, QStringLiteral("DC0003M"));
    }
}

// TruncToInt cuts the fraction toward zero, clamps values outside int32 to its bounds and maps NaN
// to 0.
TEST(TruncToInt, TowardZeroAndSaturating)
{
    struct Case {
        long double v;
        int32_t expected;
    };
    const Case cases[] = {{2.9L, 2}, {-2.9L, -2}, {-0.5L, 0}, {1e30L, INT32_MAX}, {-1e30L, INT32_MIN}, {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TruncToInt(c.v), c.expected) << double(c.v);
}
