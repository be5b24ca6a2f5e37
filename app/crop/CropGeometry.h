#pragma once

namespace dravik::app {

// The crop frame's edges in image pixels (fractional while it is dragged).
struct CropFrame {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double width() const { return Right - Left; }
    double height() const { return Bottom - Top; }
    bool operator==(const CropFrame&) const = default;
};

// What a drag of the frame does: move it, or pull one side or corner.
enum class CropDrag { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The proportion presets: "Не выбрано", "Квадрат", "Золотое сечение", "Видео DV", "Фото 10 x 15",
// "Фото 15 x 21".
constexpr int kCropPresetCount = 6;
const char* CropPresetName(int index);
// Width : height of preset `index`, 0 for "Не выбрано" or an index outside the list.
float CropPresetRatio(int index);

// The largest frame of ratio r (1 / r with portrait) centred in a W x H image; `current` when r is 0.
CropFrame ProportionalCropRect(int W, int H, bool portrait, float r, const CropFrame& current);

// Clamps the frame into the image and cuts its right or bottom side so that width : height is q;
// the top-left corner stays.
CropFrame FitCropRectToRatio(CropFrame n, double q, int W, int H);

// The rule applied while the frame is dragged from O towards the proposed N (changed in place).
// Moves stop at the image edges with the size kept; resizes are cut at them, or fitted to O's
// proportions when `proportional`. False when the drag is refused (N is put back to O and nothing
// else may change); otherwise N's edges end rounded to whole pixels.
bool CropResizing(const CropFrame& O, CropFrame& N, CropDrag drag, bool proportional, int W, int H);

// A typed size: the frame keeps its top-left corner, moved left or up as far as needed to fit
// (never below 0); the sizes are clamped to the image. Returns the new frame.
CropFrame CropFrameForTypedSize(const CropFrame& current, int& width, int& height, int W, int H);

} // namespace dravik::app
