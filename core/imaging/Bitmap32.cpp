/*
 * Gives each bitmap one heap pixel array and a capacity, so copying or resizing reuses the buffer
 * when the new size fits. Moving hands the array over and leaves the source empty with capacity 0.
 */
#include "imaging/Bitmap32.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dravik::imaging {

Bitmap32::Bitmap32(const Bitmap32& other)
{
    *this = other;
}

Bitmap32& Bitmap32::operator=(const Bitmap32& other)
{
    if (this == &other)
        return *this;
    setSize(other.width_, other.height_);
    if (!isEmpty())
        std::memcpy(pixels_.get(), other.pixels_.get(), pixelCount() * 4);
    return *this;
}

Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), pixels_(std::move(other.pixels_))
{
}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept
{
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    pixels_ = std::move(other.pixels_);
    return *this;
}

void Bitmap32::setSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        width_ = height_ = 0;
        capacity_ = 0;
        pixels_.reset();
        return;
    }
    const size_t n = size_t(width) * size_t(height);
    // A new array is allocated when growing, or when the need falls below half the capacity. With
    // capacity 1000, 600 pixels reuse the buffer and 400 get a new one. The contents are left
    // uninitialised either way.
    if (n > capacity_ || n < capacity_ / 2) {
        pixels_ = std::make_unique_for_overwrite<uint32_t[]>(n);
        capacity_ = n;
    }
    width_ = width;
    height_ = height;
}

void Bitmap32::fill(uint32_t color)
{
    if (!isEmpty())
        std::fill_n(pixels_.get(), pixelCount(), color);
}

bool Bitmap32::operator==(const Bitmap32& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    // Two empty bitmaps compare equal without touching their pixel arrays.
    return isEmpty() || std::memcmp(pixels_.get(), other.pixels_.get(), pixelCount() * 4) == 0;
}

} // namespace dravik::imaging
