/*
 * Checks that a default TLevelsParams holds the identity setting (gamma 1, inputs and outputs
 * 0..255) on every channel. It also checks that equality compares all five arrays, so a change to
 * one field of one channel makes two records differ.
 */
#include <gtest/gtest.h>

#include "imaging/TLevelsParams.h"

using dravik::imaging::TLevelsParams;

TEST(TLevelsParams, DefaultsAreTheIdentityOnEveryChannel)
{
    const TLevelsParams p;
    for (int c = 0; c < dravik::imaging::kLevelsChannelCount; ++c) {
        EXPECT_EQ(p.f_gamma[c], 1.0) << c;
        EXPECT_EQ(p.f_low_input[c], 0) << c;
        EXPECT_EQ(p.f_high_input[c], 255) << c;
        EXPECT_EQ(p.f_low_output[c], 0) << c;
        EXPECT_EQ(p.f_high_output[c], 255) << c;
    }
}

TEST(TLevelsParams, EqualityLooksAtEveryArrayAndChannel)
{
    const TLevelsParams base;
    using Edit = void (*)(TLevelsParams&);
    // Each edit moves one field of a different array on a different channel, channel 4 included,
    // so each of the five arrays is tested.
    const Edit edits[] = {
        [](TLevelsParams& p) { p.f_gamma[0] = 1.01; },
        [](TLevelsParams& p) { p.f_low_input[4] = 1; },
        [](TLevelsParams& p) { p.f_high_input[2] = 254; },
        [](TLevelsParams& p) { p.f_low_output[1] = 3; },
        [](TLevelsParams& p) { p.f_high_output[3] = 0; },
    };
    EXPECT_EQ(base, TLevelsParams {});
    for (size_t i = 0; i < std::size(edits); ++i) {
        TLevelsParams p;
        edits[i](p);
        EXPECT_NE(p, base) << "edit " << i;
    }
}
