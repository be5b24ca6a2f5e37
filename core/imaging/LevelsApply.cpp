#include "imaging/LevelsApply.h"

#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"
#include "imaging/TGimpLut.h"
#include "imaging/TLevels.h"

namespace dravik::imaging {

bool ApplyLevels(const Bitmap32& src, Bitmap32& dst, const TLevelsParams& params)
{
    if (src.isEmpty())
        return false;
    TLevels levels;
    levels.setParams(params);
    const TGimpLut lut = BuildLevelsLut(levels, 3);
    // Identity tables (default settings, among others) would leave every pixel as it is.
    bool identity = true;
    for (const auto& table : lut.luts) {
        for (int i = 0; i < 256 && identity; ++i)
            identity = table[size_t(i)] == i;
    }
    if (identity)
        return false;
    // Mapping in place gives the same pixels as the panel's copy-then-map.
    LutMapBitmap32(src, dst, lut);
    return true;
}

void ApplyLevels(Bitmap32& bmp, const TLevelsParams& params, TGimpHistogram32* preLevelsHistogram)
{
    if (preLevelsHistogram != nullptr)
        preLevelsHistogram->gimp_histogram_calculate(bmp);
    ApplyLevels(bmp, bmp, params);
}

} // namespace dravik::imaging
