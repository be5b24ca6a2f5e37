/*
 * Tests how editor and save parameter states are stored as child elements in a TProjectFile. It
 * covers element names and their order, the text each value is written as, round trips, rewriting
 * an element that already has children, defaults for missing or unreadable values, and null
 * arguments. Two helpers list child names in document order and fetch a child's text by exact
 * name. The fixture sets the C locale for each test and restores the system locale afterwards, so
 * written text does not depend on the machine. Reads are still expected to accept a comma as the
 * decimal separator.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include "state/ParamStateXML.h"
#include "state/TProjectFile.h"

using namespace dravik::state;

namespace {

QStringList childNames(const TElementDocXML* e)
{
    QStringList names;
    for (int i = 0; i < e->Count(); ++i)
        names << e->Element(i)->Name();
    return names;
}

// The match is exact and case-sensitive. The "<missing>" marker makes an absent element fail the
// comparison visibly instead of matching empty text.
QString childText(const TElementDocXML* e, const char* name)
{
    for (int i = 0; i < e->Count(); ++i)
        if (e->Element(i)->Name() == QLatin1String(name))
            return e->Element(i)->Text();
    return QStringLiteral("<missing>");
}

// Every field differs from its default, including negatives and non-default levels, so a field
// dropped on write or read breaks the round trip. The crop edges are exact in binary, so their
// text is short, e.g. "0.125".
TEditorParamState sampleEditorState()
{
    TEditorParamState s;
    s.HalfSize = true;
    s.FlipRel = -3;
    s.WhiteBalance = 2;
    s.WhiteBalanceManualMul = {-100, 0, 100};
    s.Gamma = 37;
    s.ExposureShift = -55;
    s.ExposurePreserveHls = 80;
    s.NoiseReductionFBDD = 2;
    s.NoiseReductionLuminance = 12;
    s.NoiseReductionColor = 34;
    s.BlackLevel = -7;
    s.Brightness = 11;
    s.Contrast = -22;
    s.Saturation = 33;
    s.Hue = -180;
    s.Levels = dravik::imaging::TLevelsParams();
    s.Levels.f_gamma[0] = 1.25;
    s.Levels.f_gamma[4] = 0.1;
    s.Levels.f_low_input[1] = 10;
    s.Levels.f_high_input[2] = 200;
    s.Levels.f_low_output[3] = 5;
    s.Levels.f_high_output[4] = 250;
    s.CropRect = {0.125f, 0.25f, 0.875f, 0.75f};
    s.CropMode = 2;
    s.CropPresetIndex = 3;
    s.CropPresetPortrait = true;
    return s;
}

class ParamStateXML : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    TProjectFile file;
};

} // namespace

TEST_F(ParamStateXML, EditorStateElementsInStoredOrderAndFormats)
{
    TElementDocXML* root = file.AddElementXML(QStringLiteral("Parameters"));
    ASSERT_TRUE(WriteEditorState(sampleEditorState(), &file, root));
    QStringList expected {"HalfSize", "FlipRel", "WhiteBalance", "WhiteBalanceManualMul_R",
                          "WhiteBalanceManualMul_G", "WhiteBalanceManualMul_B", "Gamma", "ExposureShift",
                          "ExposurePreserveHls", "NoiseReductionFBDD", "NoiseReductionLuminance",
                          "NoiseReductionColor", "BlackLevel", "Brightness", "Contrast", "Saturation", "Hue",
                          "CropL", "CropT", "CropR", "CropB", "CropMode", "CropPresetIndex", "CropPresetPortrait"};
    // The loop runs over the channel index first, so the entries are grouped by index:
    // Levels_Gamma_0 through Levels_HighOtput_0, then the index 1 group, and so on.
    for (int i = 0; i < 5; ++i)
        for (const char* k : {"Gamma", "LowInput", "HighInput", "LowOtput", "HighOtput"})
            expected << QStringLiteral("Levels_%1_%2").arg(QLatin1String(k)).arg(i);
    const QStringList names = childNames(root);
    EXPECT_EQ(names, expected);
    // There are 24 plain fields plus 5 kinds times 5 indices of levels, 49 elements in all.
    ASSERT_EQ(names.size(), 24 + 5 * 5);
    EXPECT_EQ(names.first(), "HalfSize");
    EXPECT_EQ(names.last(), "Levels_HighOtput_4");

    // True is written as -1, matching formatBoolean in ProjectValuesTest.
    EXPECT_EQ(childText(root, "HalfSize"), "-1");
    EXPECT_EQ(childText(root, "CropPresetPortrait"), "-1");
    EXPECT_EQ(childText(root, "FlipRel"), "-3");
    EXPECT_EQ(childText(root, "CropL"), "0.125");
    EXPECT_EQ(childText(root, "CropR"), "0.875");
    EXPECT_EQ(childText(root, "Levels_Gamma_0"), "1.25");
    // Index 1 keeps the default gamma 1, which is written with no decimal part.
    EXPECT_EQ(childText(root, "Levels_Gamma_1"), "1");
    EXPECT_EQ(childText(root, "Levels_HighOtput_4"), "250");

    TEditorParamState back;
    ASSERT_TRUE(ReadEditorState(back, file, root));
    EXPECT_TRUE(back == sampleEditorState());
}

// An element that already holds other children and an older Gamma is written to twice with the
// same field set.
TEST_F(ParamStateXML, RewritingUpdatesInPlaceAndKeepsForeignChildren)
{
    TElementDocXML* root = file.AddElementXML(QStringLiteral("Photo"));
    file.WriteString(root, QStringLiteral("PresetID"), QStringLiteral("x.dkpf"));
    file.WriteInteger(root, QStringLiteral("Gamma"), 99); // older value, before everything else
    TEditorParamState s = sampleEditorState();
    ASSERT_TRUE(WriteEditorState(s, &file, root));
    s.Gamma = 1;
    ASSERT_TRUE(WriteEditorState(s, &file, root));
    const QStringList names = childNames(root);
    EXPECT_EQ(names.count("Gamma"), 1);
    // There are 2 children already there, 24 plain fields and 25 levels, less 1 because Gamma
    // already existed, so 50 in all.
    EXPECT_EQ(names.size(), 2 + 24 + 25 - 1);
    // Gamma stays second, after PresetID, instead of moving to its usual place after
    // WhiteBalanceManualMul_B.
    EXPECT_EQ(names[1], "Gamma"); // updated where it was
    EXPECT_EQ(childText(root, "Gamma"), "1");
    EXPECT_EQ(childText(root, "PresetID"), "x.dkpf");
}

// Only five children exist, so every other field is missing. The expectations show which fields
// fall back to 0 and which to kUnsetParam. HalfSize is expected to stay true, as in the sample.
TEST_F(ParamStateXML, MissingAndUnreadableValuesTakeTheirDefaults)
{
    TElementDocXML* root = file.AddElementXML(QStringLiteral("Parameters"));
    file.WriteString(root, QStringLiteral("gamma"), QStringLiteral("abc"));   // unreadable
    file.WriteString(root, QStringLiteral("BRIGHTNESS"), QStringLiteral("42")); // other letter case
    // 4294967297 is 2^32 + 1. Keeping its low 32 bits leaves 1, the Contrast value checked below.
    file.WriteString(root, QStringLiteral("Contrast"), QStringLiteral("4294967297")); // narrowed to 32 bits
    file.WriteString(root, QStringLiteral("CropL"), QStringLiteral("0,5"));
    file.WriteString(root, QStringLiteral("Levels_Gamma_2"), QStringLiteral("1,5"));

    TEditorParamState s = sampleEditorState();
    ASSERT_TRUE(ReadEditorState(s, file, root));
    EXPECT_TRUE(s.HalfSize);
    EXPECT_EQ(s.FlipRel, 0);
    EXPECT_EQ(s.WhiteBalance, 0);
    for (int32_t v : {s.WhiteBalanceManualMul.R, s.WhiteBalanceManualMul.G, s.WhiteBalanceManualMul.B, s.Gamma,
                      s.ExposureShift, s.ExposurePreserveHls, s.NoiseReductionLuminance, s.NoiseReductionColor,
                      s.BlackLevel})
        EXPECT_EQ(v, kUnsetParam);
    EXPECT_EQ(s.NoiseReductionFBDD, 0);
    // The upper-case name was still found, so element names are matched regardless of letter case.
    EXPECT_EQ(s.Brightness, 42);
    // The unsigned quantity is shown to be masked to its low 32 bits rather than rejected.
    EXPECT_EQ(s.Contrast, 1);
    EXPECT_EQ(s.Saturation, 0);
    EXPECT_EQ(s.Hue, 0);
    EXPECT_EQ(s.CropRect.Left, 0.5f);
    EXPECT_EQ(s.CropRect.Bottom, 0.0f);
    EXPECT_EQ(s.CropMode, 0);
    EXPECT_FALSE(s.CropPresetPortrait);
    EXPECT_EQ(s.Levels.f_gamma[2], 1.5);
    dravik::imaging::TLevelsParams defaults;
    defaults.f_gamma[2] = 1.5;
    // Every level other than the one that was read equals a default TLevelsParams, not the
    // sample's values, so missing level entries are reset.
    EXPECT_TRUE(s.Levels == defaults);
}

TEST_F(ParamStateXML, AbsentElementOrFile)
{
    TEditorParamState e = sampleEditorState();
    EXPECT_FALSE(ReadEditorState(e, file, nullptr));
    EXPECT_TRUE(e == sampleEditorState());
    EXPECT_FALSE(WriteEditorState(e, nullptr, file.AddElementXML(QStringLiteral("P"))));
    EXPECT_FALSE(WriteEditorState(e, &file, nullptr));
    TSaveParamState s;
    EXPECT_FALSE(ReadSaveState(s, file, nullptr));
    // WriteSaveState returns nothing, so the test checks instead that the file root still has no
    // children.
    WriteSaveState(s, &file, nullptr); // nothing happens
    EXPECT_EQ(file.GetRoot()->Count(), 0);
}

TEST_F(ParamStateXML, SaveStateOrderDefaultsAndRoundTrip)
{
    TSaveParamState s;
    s.ImgFormat = ifTIFF;
    s.SizePixels = {4000, 3000};
    s.SizePercent = 55;
    s.SizeSetPixels = true;
    s.PortraitOrientation = true;
    s.InterpAlg = iaLinear;
    s.JpegParamsManual = false;
    s.JpegMnlQuality = 70;
    s.JpegLimitSize = 99999;
    s.JpegSmooth = 100;
    TElementDocXML* root = file.AddElementXML(QStringLiteral("LastSaveParameters"));
    WriteSaveState(s, &file, root);
    EXPECT_EQ(childNames(root),
              (QStringList {"Format", "Size_W", "Size_H", "Size_Percent", "Size_SetPixels", "Portrait_Orientation",
                            "Interpolation", "JPEG_Manual", "JPEG_Manual_Quality", "JPEG_Limit_Size", "JPEG_Smooth"}));
    // ifTIFF is stored as "3", iaLinear as "0" and false as "0".
    EXPECT_EQ(childText(root, "Format"), "3");
    EXPECT_EQ(childText(root, "Interpolation"), "0");
    EXPECT_EQ(childText(root, "JPEG_Manual"), "0");
    EXPECT_EQ(childText(root, "Portrait_Orientation"), "-1");
    TSaveParamState back;
    ASSERT_TRUE(ReadSaveState(back, file, root));
    EXPECT_TRUE(back == s);

    // This element holds only an out-of-range format under a lower-case name and an invalid
    // interpolation. Both are ignored, and every field of back, which still held s, takes a
    // default. Note the quality of 100, not the 80 of StandardAutoSaveState, and pixel sides left
    // unset.
    TElementDocXML* empty = file.AddElementXML(QStringLiteral("Empty"));
    file.WriteString(empty, QStringLiteral("format"), QStringLiteral("7"));        // no such format
    file.WriteString(empty, QStringLiteral("Interpolation"), QStringLiteral("-1")); // no such method
    ASSERT_TRUE(ReadSaveState(back, file, empty));
    EXPECT_EQ(back.ImgFormat, ifJPEG);
    EXPECT_EQ(back.SizePixels, (SizePoint {kUnsetParam, kUnsetParam}));
    EXPECT_EQ(back.SizePercent, 100);
    EXPECT_FALSE(back.SizeSetPixels);
    EXPECT_FALSE(back.PortraitOrientation);
    EXPECT_EQ(back.InterpAlg, iaBicubic);
    EXPECT_TRUE(back.JpegParamsManual);
    EXPECT_EQ(back.JpegMnlQuality, 100);
    EXPECT_EQ(back.JpegLimitSize, 2048);
    EXPECT_EQ(back.JpegSmooth, 0);
}
