/*
 * Rescales a value linearly from one interval to another.
 */
#include "raw/TRAWParameters.h"

namespace dravik::raw {

long double MapRange(long double Value, long double InMin, long double InMax, long double OutMin,
                     long double OutMax)
{
    if (InMax == InMin)
        return 0;
    // Example: 50 in [0, 100] onto [-1, 1] gives -1 + 0.5 × 2 = 0; 150 gives 2.
    return OutMin + (Value - InMin) / (InMax - InMin) * (OutMax - OutMin);
}

} // namespace dravik::raw
