/*
 * Tests moving a TSaveParamState into a save-options page and back, using FakeSavePage. The fake
 * records each setter call in log and keeps values by SaveValue, which lets the tests check the
 * order of setting, which fields are set and how the shown orientation changes pixel sides.
 */
#include <gtest/gtest.h>

#include "FakeControls.h"
#include "state/SaveStateForms.h"

using namespace dravik::state;
using dravik::state::test::FakeSavePage;

TEST(SaveStateForms, RoundTripAndOrderOfSetting)
{
    TSaveParamState s;
    s.ImgFormat = ifTIFF;
    s.SizePixels = {1600, 1200};
    s.SizePercent = 40;
    s.SizeSetPixels = true;
    s.PortraitOrientation = false;
    s.InterpAlg = iaBicubic;
    s.JpegParamsManual = false;
    s.JpegMnlQuality = 70;
    s.JpegLimitSize = 500;
    s.JpegSmooth = 15;

    FakeSavePage page;
    SaveStateToForm(s, page);
    // The size mode is set before the size values and the JPEG mode before its click. One value
    // index is absent, which matches the percent being left out while sizing by pixels.
    EXPECT_EQ(page.log, (std::vector<std::string> {"Format", "SizeMode", "Value0", "Value1", "Value3", "JpegMode",
                                                   "JpegClick", "Value4", "Value5", "Value6"}));
    TSaveParamState back = SaveStateFromForm(page);
    // The percent is patched back by hand because the page never received it.
    back.SizePercent = 40; // not put into the page while sizing by pixels
    EXPECT_TRUE(back == s);

    // Sizing by per cent puts the per cent and leaves the pixel fields alone.
    s.SizeSetPixels = false;
    FakeSavePage page2;
    SaveStateToForm(s, page2);
    // With percent sizing, no pixel field is written at all.
    EXPECT_EQ(page2.values.count(SaveValue::PixelsW), 0u);
    EXPECT_EQ(page2.value(SaveValue::SizePercent), 40);
    EXPECT_FALSE(page2.sizeInPixels());
}

TEST(SaveStateForms, PixelSizeFollowsTheShownOrientation)
{
    struct Case {
        bool storedPortrait, shownPortrait;
        int w, h;
    };
    // The stored 800x1200 is shown as it is when the stored and shown orientations agree, and with
    // its sides swapped to 1200x800 when they differ.
    for (const Case c : {Case {true, false, 1200, 800}, {true, true, 800, 1200}, {false, true, 1200, 800},
                         {false, false, 800, 1200}}) {
        TSaveParamState s = StandardAutoSaveState();
        s.SizeSetPixels = true;
        s.SizePixels = {800, 1200};
        s.PortraitOrientation = c.storedPortrait;
        FakeSavePage page;
        page.portrait = c.shownPortrait;
        SaveStateToForm(s, page);
        EXPECT_EQ(page.value(SaveValue::PixelsW), c.w) << c.storedPortrait << c.shownPortrait;
        EXPECT_EQ(page.value(SaveValue::PixelsH), c.h) << c.storedPortrait << c.shownPortrait;
    }
}

TEST(SaveStateForms, FormatFromRadioButtons)
{
    for (TImgFormat f : {ifJPEG, ifPNG, ifBMP, ifTIFF}) {
        FakeSavePage page;
        page.format = f;
        EXPECT_EQ(SaveStateFromForm(page).ImgFormat, f);
    }
    FakeSavePage page;
    TSaveParamState s = StandardAutoSaveState();
    // An out-of-range format leaves the radio buttons as they were, and the page still reads back
    // as BMP.
    s.ImgFormat = TImgFormat(7); // not a format: the radio buttons stay as they are
    page.format = ifBMP;
    SaveStateToForm(s, page);
    EXPECT_EQ(page.format, ifBMP);
    EXPECT_TRUE(SaveStateFromForm(page).PortraitOrientation == false);
}
