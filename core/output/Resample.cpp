/*
 * Resizes an Image24 through the shared channel resampler into a fresh buffer, which replaces the
 * original only when resampling succeeds. Also rounds scaled side lengths to the nearest integer,
 * with halves going to the even neighbour.
 */
#include "output/Resample.h"

#include <cmath>
#include <stdexcept>

#include "imaging/ResampleChannels.h"

namespace dravik::output {

void resample(Image24& image, int newWidth, int newHeight, ResampleFilter filter)
{
    if (image.isEmpty() || newWidth <= 0 || newHeight <= 0)
        return;
    if (newWidth == image.width && newHeight == image.height)
        return;
    Image24 out;
    out.resize(newWidth, newHeight);
    const auto kernel = filter == ResampleFilter::Linear ? imaging::ResampleKernel::Linear
                                                         : imaging::ResampleKernel::Bicubic;
    // Three interleaved channels, each image with its own stride. A false result is reported as an
    // allocation failure and leaves image untouched.
    const bool ok = imaging::ResampleChannels(image.rgb.data(), image.width, image.height, int(image.stride()),
                                              out.rgb.data(), newWidth, newHeight, int(out.stride()), 3, kernel);
    if (!ok)
        throw std::bad_alloc();
    image = std::move(out);
}

int scaledSide(int side, float factor)
{
    // The product of an int and a float is exact in double; halves go to the even neighbour.
    const double v = double(side) * double(factor);
    const double lower = std::floor(v);
    const double frac = v - lower;
    double r = lower;
    // Example: 5 x 0.5 = 2.5 has an even floor of 2, so the result is 2; 7 x 0.5 = 3.5 has an odd
    // floor of 3, so the result is 4.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0))
        r = lower + 1.0;
    return int(r);
}

} // namespace dravik::output
