#pragma once

namespace dravik::imaging {

// A rectangle of single-precision edges. The editor's crop rectangle keeps fractions of the
// developed image's width and height in it; CropBitmap32 can also take pixel coordinates.
struct TFloatRect {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    float width() const { return Right - Left; }
    float height() const { return Bottom - Top; }
    // "No crop": all four edges 0, or a width or height that is not positive (NaN included).
    bool isEmpty() const
    {
        const bool allZero = Left == 0.0f && Top == 0.0f && Right == 0.0f && Bottom == 0.0f;
        return allZero || !(width() > 0.0f) || !(height() > 0.0f);
    }

    bool operator==(const TFloatRect&) const = default;
};

} // namespace dravik::imaging
