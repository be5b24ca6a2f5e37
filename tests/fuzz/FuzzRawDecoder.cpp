// libFuzzer target: any bytes as a RAW file through TPyLibraw (open, develop at half size, thumbnail).
// Run: build/fuzz/bin/FuzzRawDecoder -max_total_time=60 [corpus folder, e.g. copies of samples]
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QFile>
#include <QTemporaryDir>

#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.raw"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    dravik::raw::TPyLibraw decoder;
    decoder.RAWParameters()->HalfSize = true;
    dravik::imaging::Bitmap32 image;
    if (decoder.OpenRAWFile(path, false))
        decoder.UpdateProcessedImage(&image, 64, 64);
    dravik::imaging::Bitmap32 thumb;
    decoder.LoadThumbnailToIEBitmap(&thumb, path, 80, 60);
    return 0;
}
