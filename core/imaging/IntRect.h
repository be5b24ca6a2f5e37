#pragma once

namespace dravik::imaging {

// An integer rectangle whose Right and Bottom are exclusive: width = Right - Left.
// (QRect counts its right and bottom edges inclusively, which is why it is not used here.)
struct IntRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }

    bool operator==(const IntRect&) const = default;
};

} // namespace dravik::imaging
