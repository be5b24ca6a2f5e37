/*
 * Tests for the pure thumbnail sizing functions: mapping a track bar position to a zoom percent
 * and cell size, snapping track bar steps, and spreading grid columns across the available width.
 * Each test walks a table of cases and streams the input into failure messages, so a failure shows
 * which row it came from.
 */
#include <gtest/gtest.h>

#include "browse/ThumbSizeMath.h"

using namespace dravik::browse;

TEST(ThumbSizeMath, TrackBarPositionGivesPercentAndCell)
{
    struct Case {
        int position, percent, height, width;
    };
    // Positions above zero add one percent each and positions below zero take half a percent each,
    // so -100 gives 50 % and a 55 by 73 cell, while 100 % gives a 110 by 147 cell.
    const Case cases[] = {
        {-100, 50, 55, 73}, {-50, 75, 82, 109}, {0, 100, 110, 147},
        {1, 101, 111, 148}, {50, 150, 165, 220}, {100, 200, 220, 293},
        {-1, 100, 110, 147}, // 99.5 % rounds to the even 100
        {-3, 98, 108, 144},  // 98.5 % rounds to the even 98
    };
    for (const Case& c : cases) {
        const TThumbCellSize s = ThumbCellSizeForTrackBar(c.position);
        EXPECT_EQ(s.Percent, c.percent) << c.position;
        EXPECT_EQ(s.Height, c.height) << c.position;
        EXPECT_EQ(s.Width, c.width) << c.position;
    }
}

TEST(ThumbSizeMath, StepsLandOnMultiplesOfTen)
{
    struct Case {
        int position, delta, expected;
    };
    // The last rows show that steps stay within -100 to 100.
    const Case cases[] = {
        {0, 10, 10}, {0, -10, -10}, {15, 10, 20}, {25, 10, 40}, {15, -10, 0},
        {35, -10, 20}, {-15, 10, 0}, {95, 10, 100}, {100, 10, 100}, {-100, -10, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbTrackBarStep(c.position, c.delta), c.expected) << c.position << " " << c.delta;
}

TEST(ThumbSizeMath, SpreadGridColumns)
{
    struct Case {
        int width, scrollBar, cell, spacing, columns;
    };
    // Widths at or below one cell still give one column with zero spacing.
    const Case cases[] = {
        {800, 17, 147, 7, 5},   // 779 = 5 * 147 + 44; 44 / 6
        {168, 17, 147, 0, 1},   // exactly one column, nothing left
        {100, 17, 147, 0, 1},   // narrower than a cell: one column, no spacing
        {0, 17, 147, 0, 1},
        {1000, 0, 73, 3, 13},   // 996 = 13 * 73 + 47; 47 / 14
    };
    for (const Case& c : cases) {
        const TGridSpread s = SpreadGridColumns(c.width, c.scrollBar, c.cell);
        EXPECT_EQ(s.Spacing, c.spacing) << c.width;
        EXPECT_EQ(s.Columns, c.columns) << c.width;
    }
}
