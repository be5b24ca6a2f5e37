#pragma once

namespace dravik::browse {

// Cell size of the thumbnail grid for a position of the size track bar (-100..100).
struct TThumbCellSize {
    int Percent = 100;
    int Height = 110;
    int Width = 147;
};

// -100 gives 50 %, 0 gives 100 %, 100 gives 200 %; the cell is 110 pixels high at 100 % and
// 4:3 wide, every value rounded to the nearest integer, halves to even.
TThumbCellSize ThumbCellSizeForTrackBar(int Position);

// The position one step (Delta = +10 or -10) from Position, on a multiple of 10 (halves go to
// the even multiple), kept within -100..100.
int ThumbTrackBarStep(int Position, int Delta);

// Horizontal spacing of a grid's cells so that the columns spread over its width: with
// w = GridWidth - ScrollBarWidth - 4 and columns = w / CellWidth, spacing is
// (w mod CellWidth) / (columns + 1); with no whole column, spacing 0 and one column.
struct TGridSpread {
    int Spacing = 0;
    int Columns = 1;
};
TGridSpread SpreadGridColumns(int GridWidth, int ScrollBarWidth, int CellWidth);

} // namespace dravik::browse
