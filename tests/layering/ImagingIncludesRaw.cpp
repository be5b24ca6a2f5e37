// Built only by the test build.layering_violation_fails, which expects this file not to compile:
// the imaging layer uses nothing of ours, so the raw layer's headers are out of its reach.
#include "imaging/Bitmap32.h"
#include "raw/TRAWParameters.h"
