#pragma once

#include <QString>

#include "raw/TPyLibraw.h"

namespace dravik::raw {

// The decoder's last diagnostic with LibRaw's own reason added where LibRaw gave one and the
// diagnostic does not already say it, e.g. "Cannot open file: /a/b.txt (Unsupported file format or not RAW file)".
QString DecoderFailureText(const TPyLibraw& Decoder);

} // namespace dravik::raw
