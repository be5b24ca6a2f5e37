#pragma once

#include <cstdint>

#include "output/ImageCodecs.h"

namespace dravik::output {

// The qualities tried by the size-limit search, best first: 100, 90, ..., 10.
constexpr int kLadderTop = 100;
constexpr int kLadderStep = 10;
constexpr int kLadderBottom = 10;

struct JpegSearchResult {
    int quality = -1;      // the highest ladder quality whose file fits, or -1
    int64_t lastSize = 0;  // size of the chosen encoding; on failure the size at quality 10
    Bytes jpeg;            // the chosen encoding, exactly as it will be written; empty on failure
};

// The ladder search: the first quality of 100, 90, ..., 10 whose JPEG (with exifApp1 as its
// APP1 block) is at most limitBytes. Candidates are encoded on up to `threads` threads at once,
// always starting the highest quality not yet taken; an encoding stops as soon as its output
// passes the limit (it can only grow), and encodings below a fitting quality are abandoned.
// The answer is the one the plain top-down loop gives, whatever the timing.
JpegSearchResult searchJpegQuality(const Image24& image, int smoothing, const Bytes& exifApp1, int64_t limitBytes,
                                   int threads);

// Threads the writer uses for the search: the number of cores, at least 1 and at most the ten
// rungs of the ladder.
int defaultSearchThreads();

} // namespace dravik::output
