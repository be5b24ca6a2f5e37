// libFuzzer target: any bytes as a RAW file through TPyLibraw (open, develop at half size, thumbnail).
// Run: build/fuzz/bin/FuzzRawDecoder -max_total_time=60 tests/fuzz/corpus-work/FuzzRawDecoder tests/fuzz/corpus/FuzzRawDecoder
#include <QTemporaryDir>

#include "DecoderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.raw"));
    dravik::fuzz::abortOn(dravik::fuzz::exerciseRawDecoder(data, size, path).problem);
    return 0;
}
