#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dravik::imaging {

// Channel layout of one 32-bit pixel: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
// In memory on a little-endian machine that is the byte order B, G, R, A, which is what
// QImage::Format_ARGB32 / Format_RGB32 expect, so the app can show a bitmap without copying.
constexpr uint32_t kAlphaMask = 0xFF000000u;

constexpr uint8_t blueOf(uint32_t c) { return uint8_t(c); }
constexpr uint8_t greenOf(uint32_t c) { return uint8_t(c >> 8); }
constexpr uint8_t redOf(uint32_t c) { return uint8_t(c >> 16); }
constexpr uint8_t alphaOf(uint32_t c) { return uint8_t(c >> 24); }
constexpr uint32_t makeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
}

// A width x height array of 32-bit pixels, rows top to bottom, no padding between rows.
// Empty when width or height is 0. Copying copies the pixels; moving is cheap.
class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height) { setSize(width, height); }
    Bitmap32(const Bitmap32& other);
    Bitmap32& operator=(const Bitmap32& other);
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(Bitmap32&& other) noexcept;
    ~Bitmap32() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    size_t pixelCount() const { return size_t(width_) * size_t(height_); }
    size_t bytesPerLine() const { return size_t(width_) * 4; }

    // Resizes to width x height; the pixel contents are undefined afterwards (use fill()).
    // A non-positive width or height makes the bitmap empty.
    void setSize(int width, int height);
    void clear() { setSize(0, 0); }
    void fill(uint32_t color);

    uint32_t* bits() { return pixels_.get(); }
    const uint32_t* bits() const { return pixels_.get(); }
    uint32_t* scanLine(int y) { return pixels_.get() + size_t(y) * size_t(width_); }
    const uint32_t* scanLine(int y) const { return pixels_.get() + size_t(y) * size_t(width_); }
    uint32_t pixel(int x, int y) const { return scanLine(y)[x]; }
    void setPixel(int x, int y, uint32_t c) { scanLine(y)[x] = c; }

    // Pixel-wise equality of size and contents.
    bool operator==(const Bitmap32& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    size_t capacity_ = 0;
    std::unique_ptr<uint32_t[]> pixels_;
};

} // namespace dravik::imaging
