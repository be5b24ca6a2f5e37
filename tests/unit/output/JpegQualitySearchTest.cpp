/*
 * Checks that searchJpegQuality, for any thread count, returns the same quality, last tried size
 * and file bytes as a plain loop. That loop encodes from quality 100 down in steps of 10 and keeps
 * the first file within the limit.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "OutputTestImages.h"
#include "output/JpegQualitySearch.h"

using namespace dravik::output;

namespace {

// The plain top-down loop the search must agree with, over the ladder written out here.
JpegSearchResult sequentialLadder(const Image24& img, int smoothing, const Bytes& app1, int64_t limit)
{
    // When no step fits, r keeps its default quality and empty jpeg, with lastSize from the
    // quality 10 attempt.
    JpegSearchResult r;
    for (int q : {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}) {
        Bytes jpeg = encodeJpeg(img, q, smoothing, app1);
        r.lastSize = int64_t(jpeg.size());
        // A file exactly at the limit fits.
        if (r.lastSize <= limit) {
            r.quality = q;
            r.jpeg = std::move(jpeg);
            return r;
        }
    }
    return r;
}

} // namespace

TEST(JpegQualitySearch, AgreesWithTheSequentialLadderForEveryThreadCount)
{
    const Image24 img = dravik::output::testing::makeTestImage(160, 120);
    ExifFields exif;
    exif.make = "Maker";
    exif.iso = 100;
    const Bytes app1 = buildExifApp1(exif);
    std::map<int, int64_t> size;
    for (int q = 10; q <= 100; q += 10)
        size[q] = int64_t(encodeJpeg(img, q, 0, app1).size());
    // The limit cases rely on quality changing the file size for this image.
    ASSERT_GT(size[100], size[10]);

    struct Case {
        const char* what;
        int64_t limit;
    };
    const Case cases[] = {
        {"quality 100 fits", size[100]},
        {"far above everything", size[100] * 10},
        {"exactly the size at 70", size[70]},
        {"one byte below the size at 70", size[70] - 1},
        {"exactly the size at 10", size[10]},
        {"below the size at 10", size[10] - 1},
        {"one byte", 1},
    };
    for (const Case& c : cases) {
        const JpegSearchResult expected = sequentialLadder(img, 0, app1, c.limit);
        // Runs from one thread up to ten, one for each step of the ladder.
        for (int threads : {1, 2, 3, 10}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            const JpegSearchResult got = searchJpegQuality(img, 0, app1, c.limit, threads);
            EXPECT_EQ(got.quality, expected.quality);
            EXPECT_EQ(got.lastSize, expected.lastSize);
            EXPECT_EQ(got.jpeg, expected.jpeg); // the very bytes that will be written
        }
    }
    // With the limit set to the size at 70, the search lands on 70 for this image.
    EXPECT_EQ(searchJpegQuality(img, 0, app1, size[70], 2).quality, 70);
    const JpegSearchResult fail = searchJpegQuality(img, 0, app1, size[10] - 1, 2);
    EXPECT_EQ(fail.quality, -1);
    // On failure, lastSize reports the last attempt, quality 10, and no file is kept.
    EXPECT_EQ(fail.lastSize, size[10]);
    EXPECT_TRUE(fail.jpeg.empty());
}

TEST(JpegQualitySearch, EmptyImageEncodesNothing)
{
    // An empty image makes no file: quality is -1 and lastSize is 0.
    const JpegSearchResult r = searchJpegQuality(Image24{}, 0, {}, 1000, 2);
    EXPECT_EQ(r.quality, -1);
    EXPECT_EQ(r.lastSize, 0);
}
