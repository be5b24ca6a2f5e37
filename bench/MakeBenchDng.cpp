// Writes a synthetic photograph-like DNG of a given size for the side-by-side scripts (the
// samples hold no 24-megapixel photograph): smooth shading with edges and noise in every colour.
//   bin/MakeBenchDng WIDTH HEIGHT OUT.dng
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "DngFixture.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: MakeBenchDng WIDTH HEIGHT OUT.dng\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 16 || height < 16 || width > 20000 || height > 20000) {
        std::fprintf(stderr, "MakeBenchDng: sides from 16 to 20000\n");
        return 2;
    }
    dravik::test::DngDescription d;
    d.width = width;
    d.height = height;
    d.whiteLevel = 65535;
    d.pixel = [width, height](int x, int y, int c) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        const int shade = 4000 + (x * 30000 / width) + (y * 20000 / height) * (c + 1) / 3;
        const int edge = ((x / 97 + y / 61) % 2) ? 6000 : 0;
        return uint16_t(std::min(65535, shade + edge + int(h % 2048)));
    };
    QString error;
    if (!dravik::test::writeDng(d, QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "MakeBenchDng: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
