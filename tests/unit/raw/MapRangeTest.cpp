#include <gtest/gtest.h>

#include "raw/TRAWParameters.h"

using dravik::raw::MapRange;

TEST(MapRange, MapsLinearlyWithoutClampingAndZeroForEmptyInterval)
{
    struct Case {
        long double value, inMin, inMax, outMin, outMax, expected;
    };
    const Case cases[] = {
        {-50, -100, 0, 0.25L, 1.0L, 0.625L}, // exposure: half-way down
        {50, 0, 100, 1.0L, 8.0L, 4.5L},      // exposure: half-way up
        {0, -100, 100, 0, 4.444L, 2.222L},   // gamma 0
        {33, -100, 100, -150, 150, 49.5L},   // editor contrast
        {150, 0, 100, 0, 10, 15},            // above the input interval: extrapolated
        {-20, 0, 100, 0, 10, -2},            // below it
        {5, 10, 0, 0, 100, 50},              // descending input interval
        {7, 3, 3, 10, 20, 0},                // empty input interval
        {3, 3, 3, 10, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(MapRange(c.value, c.inMin, c.inMax, c.outMin, c.outMax)), double(c.expected), 1e-12)
            << "MapRange(" << double(c.value) << ", " << double(c.inMin) << ", " << double(c.inMax) << ", "
            << double(c.outMin) << ", " << double(c.outMax) << ")";
}

TEST(MapRange, TruncatedScalesOfTheEditorSliders)
{
    // The contrast and saturation sliders truncate toward zero after mapping.
    struct Case {
        int slider, outLimit, expected;
    };
    const Case cases[] = {{33, 150, 49}, {-33, 150, -49}, {1, 255, 2}, {-1, 255, -2}, {100, 255, 255}, {-100, 150, -150}};
    for (const Case& c : cases)
        EXPECT_EQ(int(MapRange(c.slider, -100, 100, -c.outLimit, c.outLimit)), c.expected) << c.slider;
}
