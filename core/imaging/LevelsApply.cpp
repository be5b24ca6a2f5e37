#include "imaging/LevelsApply.h"

#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"
#include "imaging/TGimpLut.h"
#include "imaging/TLevels.h"

namespace dravik::imaging {

void ApplyLevels(Bitmap32& bmp, const TLevelsParams& params, TGimpHistogram32* preLevelsHistogram)
{
    if (preLevelsHistogram != nullptr)
        preLevelsHistogram->gimp_histogram_calculate(bmp);
    if (bmp.isEmpty())
        return;
    TLevels levels;
    levels.setParams(params);
    // Mapping in place gives the same pixels as the panel's copy-then-map.
    LutMapBitmap32(bmp, bmp, BuildLevelsLut(levels, 3));
}

} // namespace dravik::imaging
