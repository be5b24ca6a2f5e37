#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include "OutputTestImages.h"
#include "output/JpegQualitySearch.h"
#include "output/TSaveImgManager.h"
#include "state/TSaveParamState.h"

using namespace dravik;
using namespace dravik::output;
using dravik::imaging::Bitmap32;

namespace {

// Copies the shared test image into a Bitmap32 and gives every pixel alpha 77, so tests can tell
// that the manager forces pixels opaque rather than keeping the source alpha.
Bitmap32 testBitmap(int w, int h)
{
    const Image24 img = output::testing::makeTestImage(w, h);
    Bitmap32 bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Image24 rows are packed RGB at three bytes per pixel, so pixel x starts at byte 3 *
            // x of its row.
            const uint8_t* p = img.row(y) + 3 * x;
            bmp.setPixel(x, y, imaging::makeColor(p[0], p[1], p[2], 77)); // alpha is dropped
        }
    return bmp;
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty written file and fails the check instead of throwing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record with a nonzero value in each field the EXIF tests read; ShootingDataReachesTheFile and
// the decoder cases expect exactly these values back in the file.
raw::TEXIFData shootingData()
{
    raw::TEXIFData e;
    e.Make = QStringLiteral("Canon");
    e.Model = QStringLiteral("Canon EOS 30D");
    e.Aperture = 22.0f;
    e.ShutterSpeed = 1.0f / 400.0f;
    e.ISO = 640;
    e.FocalLength = 22;
    // The value is a day count: seconds since 1970 divided by 86400, plus a 25569-day offset;
    // exiftool is expected to read it back as ModifyDate 2009:07:21 13:03:20.
    e.DateAndTime = 1248181400.0 / 86400.0 + 25569.0; // 2009-07-21 13:03:20
    e.ShotOrder = 5952;
    e.Artist = QStringLiteral("Photographer");
    e.Description = QStringLiteral("Harbour");
    return e;
}

// Standard automatic save settings with manual JPEG parameters off, so a JPEG save searches for a
// quality whose file fits within kb kilobytes of 1024 bytes each.
state::TSaveParamState jpegLimit(int kb)
{
    state::TSaveParamState s = state::StandardAutoSaveState();
    s.JpegParamsManual = false;
    s.JpegLimitSize = kb;
    return s;
}

class FakeDialog : public ISaveFileDialog {
public:
    QString answer;
    QString title, filter, suffix, initial;
    int calls = 0;
    QString GetSaveFileName(const QString& t, const QString& f, const QString& s, const QString& i) override
    {
        ++calls;
        title = t;
        filter = f;
        suffix = s;
        initial = i;
        return answer;
    }
};

} // namespace

// Assigning keeps the colour channels but makes every pixel opaque; ToBitmap32 with a null target
// is a no-op, and no EXIF is held when none was passed.
TEST(TSaveImgManager, AssignDropsAlphaAndToBitmap32IsOpaque)
{
    TSaveImgManager m;
    const Bitmap32 src = testBitmap(9, 5);
    m.AssignBitmap32(src, nullptr);
    Bitmap32 out;
    m.ToBitmap32(&out);
    ASSERT_EQ(out.width(), 9);
    ASSERT_EQ(out.height(), 5);
    // testBitmap's pixels carry alpha 77, so ORing each source pixel with kAlphaMask gives the
    // opaque value the output must hold.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(out.pixel(x, y), src.pixel(x, y) | imaging::kAlphaMask);
    m.ToBitmap32(nullptr); // nothing happens
    EXPECT_FALSE(m.HasExif());
}

// Percent resampling rounds each scaled side to the nearest integer with exact halves going to the
// even neighbour: 7x5 at 50% gives 3.5 and 2.5, which become 4 and 2, while 300x200 at 33% gives
// 99 and 66 with nothing to round. An empty manager stays empty.
TEST(TSaveImgManager, ResampleByPercentRoundsHalvesToEven)
{
    struct Case {
        int w, h;
        float percent;
        int ew, eh;
    };
    const Case cases[] = {
        {4001, 3001, 50.0f, 2000, 1500}, // 2000.5 and 1500.5 go down to the even neighbour
        {7, 5, 50.0f, 4, 2},             // 3.5 up, 2.5 down
        {10, 10, 100.0f, 10, 10},
        {300, 200, 33.0f, 99, 66},
    };
    // Each case uses a fresh manager so earlier resampling cannot affect the next size.
    for (const Case& c : cases) {
        TSaveImgManager m;
        m.AssignBitmap32(Bitmap32(c.w, c.h), nullptr);
        m.Resample(c.percent, ResampleFilter::Bicubic);
        EXPECT_EQ(m.Width(), c.ew) << c.w << "x" << c.h << " at " << c.percent;
        EXPECT_EQ(m.Height(), c.eh) << c.w << "x" << c.h << " at " << c.percent;
    }
    TSaveImgManager empty;
    empty.Resample(50.0f, ResampleFilter::Linear);
    EXPECT_TRUE(empty.IsEmpty());
}

// A flat colour must come through both filters unchanged at an interior pixel, while a detailed
// picture must resample differently under Linear and Bicubic, showing that the filter argument is
// used.
TEST(TSaveImgManager, ResampleFiltersKeepFlatColourAndDiffer)
{
    Bitmap32 flat(40, 30);
    flat.fill(imaging::makeColor(200, 100, 50));
    for (ResampleFilter f : {ResampleFilter::Linear, ResampleFilter::Bicubic}) {
        TSaveImgManager m;
        m.AssignBitmap32(flat, nullptr);
        m.Resample(17, 11, f);
        Bitmap32 out;
        m.ToBitmap32(&out);
        ASSERT_EQ(out.width(), 17);
        EXPECT_EQ(out.pixel(8, 5), imaging::makeColor(200, 100, 50));
    }
    const Bitmap32 detailed = testBitmap(64, 48);
    Bitmap32 a, b;
    TSaveImgManager m;
    m.AssignBitmap32(detailed, nullptr);
    m.Resample(30, 20, ResampleFilter::Linear);
    m.ToBitmap32(&a);
    // Assigned again because the first Resample replaced the working image with its 30x20 result.
    m.AssignBitmap32(detailed, nullptr);
    m.Resample(30, 20, ResampleFilter::Bicubic);
    m.ToBitmap32(&b);
    EXPECT_FALSE(a == b);
}

// Result codes seen here: -1 with no image, -2 when neither a quality nor a limit is given or the
// last argument is negative, the encoded size on success, and -3 when even quality 10 is above the
// limit.
TEST(TSaveImgManager, OptimizeJpegResultCodes)
{
    TSaveImgManager m;
    EXPECT_EQ(m.OptimizeJPEG(nullptr, 80, 0, 0), -1);
    const Bitmap32 src = testBitmap(120, 90);
    m.AssignBitmap32(src, nullptr);
    EXPECT_EQ(m.OptimizeJPEG(nullptr, 0, 0, 0), -2);
    EXPECT_EQ(m.OptimizeJPEG(nullptr, 80, 0, -1), -2);

    const int64_t at10 = m.OptimizeJPEG(nullptr, 10, 0, 0);
    // Each fixed-quality encode leaves the decoded JPEG as the working image, so the source is
    // assigned again to measure every quality from the same pixels.
    m.AssignBitmap32(src, nullptr);
    const int64_t at70 = m.OptimizeJPEG(nullptr, 70, 0, 0);
    m.AssignBitmap32(src, nullptr);
    const int64_t at100 = m.OptimizeJPEG(nullptr, 100, 0, 0);
    // Only the order of the quality 10 and 70 sizes is required; at100 is used below as a limit
    // that quality 100 itself meets.
    ASSERT_LT(at10, at70);

    struct Case {
        int64_t limit;
        int64_t result;
        int quality;
    };
    const Case cases[] = {
        {at100, at100, 100}, // fits at once
        {at70, at70, 70},    // a size equal to the limit fits
        {at10 - 1, -3, -1},  // not even quality 10
    };
    // With quality 0 and a limit, the search returns the chosen encoding's size and records its
    // quality; a limit equal to at70 selects 70, so a size equal to the limit counts as fitting.
    for (const Case& c : cases) {
        m.AssignBitmap32(src, nullptr);
        Bitmap32 view;
        EXPECT_EQ(m.OptimizeJPEG(&view, 0, c.limit, 0), c.result) << c.limit;
        EXPECT_EQ(m.Quality(), c.quality) << c.limit;
        // On a miss LastOptimizedSize still reports the quality 10 size, Quality() is -1, the view
        // is not filled and the working image remains the opaque source.
        if (c.result == -3) {
            EXPECT_EQ(m.LastOptimizedSize(), at10);
            EXPECT_TRUE(view.isEmpty()); // nothing changed, nothing copied out
            Bitmap32 unchanged;
            m.ToBitmap32(&unchanged);
            // Builds the expected unchanged image: the source with each pixel forced opaque,
            // matching what AssignBitmap32 stores.
            Bitmap32 opaque = src;
            for (int y = 0; y < opaque.height(); ++y)
                for (int x = 0; x < opaque.width(); ++x)
                    opaque.setPixel(x, y, opaque.pixel(x, y) | imaging::kAlphaMask);
            EXPECT_TRUE(unchanged == opaque);
        } else {
            EXPECT_EQ(m.LastOptimizedSize(), c.result);
            EXPECT_EQ(view.width(), 120); // the decoded JPEG
        }
    }
}

// The one encoding road of every save: a missed size limit is reported with the lowest quality's
// encoding, or raised to what that quality gives when asked; an exact size wins over the
// settings' own; the decoded result is the written file's pixels; a save writes exactly that.
TEST(TSaveImgManager, EncodeWithParamsIsWhatEverySaveWrites)
{
    const Bitmap32 src = testBitmap(240, 160);
    TSaveImgManager probe;
    probe.AssignBitmap32(src, nullptr);
    const int64_t at10 = probe.OptimizeJPEG(nullptr, 10, 0, 0);
    // One KB below the quality 10 size in whole KB, so no quality can fit: at10 = 5000 bytes gives
    // 5000 / 1024 - 1 = 3 KB, a 3072-byte limit. The assertion keeps the limit positive.
    const int tooSmallKB = int(at10 / 1024) - 1;
    ASSERT_GT(tooSmallKB, 0);

    struct Case {
        const char* name;
        state::TSaveParamState params;
        SaveEncodeOptions options;
        QSize size;
        int quality;
        int raisedKB;
        bool missed;
    };
    // A 120x120 landscape box: the 240x160 source fits it as 120x80, and the test expects quality
    // 80 from the standard settings.
    state::TSaveParamState box = state::StandardAutoSaveState();
    box.SizeSetPixels = true;
    box.SizePixels = {120, 120};
    box.PortraitOrientation = false;
    SaveEncodeOptions raise;
    raise.RaiseMissedLimit = true;
    SaveEncodeOptions exact;
    // ExactSize is expected to override the box, giving 100x50 even though that changes the
    // proportions.
    exact.ExactSize = QSize(100, 50);
    // With RaiseMissedLimit the limit reported is at10 / 1024 + 1 KB, enough for the quality 10
    // encoding: at10 = 5000 gives 4 + 1 = 5 KB, 5120 bytes. That case expects LimitMissed false.
    const Case cases[] = {
        {"missed limit reported", jpegLimit(tooSmallKB), {}, {240, 160}, 10, 0, false},
        {"missed limit raised", jpegLimit(tooSmallKB), raise, {240, 160}, 10, int(at10 / 1024 + 1), false},
        {"pixel box", box, {}, {120, 80}, 80, 0, false},
        {"exact size over the box", box, exact, {100, 50}, 80, 0, false},
    };
    // Cases are taken by value so Decoded can point at this iteration's bitmap without changing
    // the const array.
    for (Case c : cases) {
        // Only the reported-miss case expects LimitMissed; the raised case keeps quality 10 but
        // clears the flag.
        const bool missed = std::string(c.name) == "missed limit reported";
        QTemporaryDir dir;
        TSaveImgManager m;
        m.AssignBitmap32(src, nullptr);
        Bitmap32 shown;
        c.options.Decoded = &shown;
        const SaveEncodeResult r = m.EncodeWithParams(c.params, c.options);
        EXPECT_EQ(r.LimitMissed, missed) << c.name;
        EXPECT_EQ(r.Quality, c.quality) << c.name;
        EXPECT_EQ(r.RaisedLimitKB, c.raisedKB) << c.name;
        EXPECT_EQ(QSize(shown.width(), shown.height()), c.size) << c.name;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        // WriteFile after EncodeWithParams must write the encoding just made: its size equals
        // r.Size and decoding it gives exactly the pixels returned through Decoded.
        ASSERT_TRUE(m.WriteFile(path, true)) << c.name;
        const QByteArray file = readAll(path);
        EXPECT_EQ(file.size(), r.Size) << c.name;
        const Image24 decoded = decodeJpeg(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
        ASSERT_EQ(QSize(decoded.width, decoded.height), c.size) << c.name;
        int differing = 0;
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x) {
                const uint8_t* p = decoded.row(y) + 3 * x;
                differing += shown.pixel(x, y) != imaging::makeColor(p[0], p[1], p[2]);
            }
        EXPECT_EQ(differing, 0) << c.name;
        // SaveWithParams is given no exact size or raising option here, so only cases using
        // neither are compared with it; on a missed limit it returns kResultSizeLimitMissed and
        // writes no file to compare.
        if (c.options.ExactSize.isEmpty() && !c.options.RaiseMissedLimit) {
            // A save with the same settings writes the same bytes.
            TSaveImgManager saver;
            saver.AssignBitmap32(src, nullptr);
            const QString saved = dir.filePath(QStringLiteral("b.jpg"));
            EXPECT_EQ(saver.SaveWithParams(c.params, saved, {}, false),
                      missed ? TSaveImgManager::kResultSizeLimitMissed : TSaveImgManager::kResultWritten);
            if (!missed)
                EXPECT_EQ(readAll(saved), file) << c.name;
        }
    }
}

// The file written after a size-limit search is the very JPEG the search measured: one
// compression, its size the size reported, never above the limit.
TEST(TSaveImgManager, WritesTheChosenJpegItself)
{
    QTemporaryDir dir;
    const Bitmap32 src = testBitmap(300, 200);
    const raw::TEXIFData exif = shootingData();
    TSaveImgManager m;
    m.AssignBitmap32(src, &exif);
    // Measures the quality 60 size, then sets the limit to its KB count plus one so quality 60
    // fits; the source is assigned again because the measurement replaced the working image.
    const int64_t at60 = m.OptimizeJPEG(nullptr, 60, 0, 0);
    m.AssignBitmap32(src, &exif);
    ASSERT_EQ(m.SaveWithParams(jpegLimit(int(at60 / 1024) + 1), dir.filePath(QStringLiteral("a.jpg")), {}, false), 0);
    const QByteArray file = readAll(dir.filePath(QStringLiteral("a.jpg")));
    // The written file, LastOptimizedSize and GetQptimzedSize for JPEG must all agree, and the
    // file must not exceed the limit in bytes.
    EXPECT_EQ(file.size(), m.LastOptimizedSize());
    EXPECT_LE(file.size(), (at60 / 1024 + 1) * 1024);
    EXPECT_EQ(m.GetQptimzedSize(IOFileType::ioJPEG), file.size());
    // Decoding the file gives exactly the working image (what the save page shows).
    const Image24 decoded = decodeJpeg(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
    Bitmap32 shown;
    m.ToBitmap32(&shown);
    ASSERT_EQ(decoded.width, shown.width());
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x) {
            const uint8_t* p = decoded.row(y) + 3 * x;
            ASSERT_EQ(shown.pixel(x, y), imaging::makeColor(p[0], p[1], p[2])) << x << "," << y;
        }
}

// The size limit counts 1024 bytes to the KB and includes its bound: a JPEG of exactly N x 1024
// bytes fits a limit of N KB, one of N x 1024 + 1 bytes does not. The file's size is steered
// through the length of the EXIF description (in steps of two bytes) and the picture's width
// (for the odd sizes); quality 100 is the top rung, so it is chosen exactly when its file fits.
TEST(TSaveImgManager, SizeLimitCountsKilobytesOf1024BytesUpToTheBound)
{
    // A description of -1 marks a search that found nothing, which the ASSERT_GE below reports.
    struct Shot {
        int width = 0, description = -1;
        int64_t kb = 0;
    };
    const auto exifWith = [](int description) {
        raw::TEXIFData exif = shootingData();
        exif.Description = QString(description, u'x');
        return exif;
    };
    // Size at quality 100 of a width x 48 picture carrying that description in its EXIF.
    const auto sizeAt100 = [&](const Shot& s) {
        const raw::TEXIFData exif = exifWith(s.description);
        TSaveImgManager m;
        m.AssignBitmap32(testBitmap(s.width, 48), &exif);
        return m.OptimizeJPEG(nullptr, 100, 0, 0);
    };
    // A picture and description whose file at quality 100 is N x 1024 + extra bytes.
    const auto find = [&](int extra) {
        // Tries widths 64 to 71; for each, the target is the next whole KB above the size with an
        // 8-character description, then the description grows until the size hits N x 1024 + extra
        // exactly or passes it, and a pass moves on to the next width. A 9000-byte start gives kb
        // = 9 and a target of 9216 + extra.
        for (int width = 64; width < 72; ++width) {
            Shot s{width, 8, 0};
            s.kb = sizeAt100(s) / 1024 + 1;
            for (; s.description < 8 + 1100; ++s.description) {
                const int64_t size = sizeAt100(s);
                if (size == s.kb * 1024 + extra)
                    return s;
                if (size > s.kb * 1024 + extra)
                    break;
            }
        }
        return Shot{};
    };

    struct Case {
        Shot shot;
        bool fits;
    };
    // find(0) gives a file of exactly N KB, which must fit and keep quality 100; find(1) is one
    // byte over, so the search is expected to drop to 90 and write less than N KB.
    const Case cases[] = {{find(0), true}, {find(1), false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        ASSERT_GE(c.shot.description, 0) << "no picture found whose file is N x 1024 + " << !c.fits << " bytes";
        SCOPED_TRACE(QStringLiteral("width %1, description %2, %3 KB").arg(c.shot.width).arg(c.shot.description).arg(c.shot.kb).toStdString());
        const raw::TEXIFData exif = exifWith(c.shot.description);
        TSaveImgManager m;
        m.AssignBitmap32(testBitmap(c.shot.width, 48), &exif);
        const QString path = dir.filePath(QStringLiteral("limit%1.jpg").arg(c.fits));
        ASSERT_EQ(m.SaveWithParams(jpegLimit(int(c.shot.kb)), path, {}, false), TSaveImgManager::kResultWritten);
        EXPECT_EQ(m.Quality(), c.fits ? 100 : 90);
        const int64_t written = QFileInfo(path).size();
        if (c.fits)
            EXPECT_EQ(written, c.shot.kb * 1024);
        else
            EXPECT_LT(written, c.shot.kb * 1024);
    }
}

// For every format GetQptimzedSize must predict exactly the bytes WriteFile then writes, EXIF
// included; an empty manager reports -1, WriteFile fails and no file is created.
TEST(TSaveImgManager, ReportedSizeIsTheWrittenSizeInEveryFormat)
{
    QTemporaryDir dir;
    const Bitmap32 src = testBitmap(90, 70);
    const raw::TEXIFData exif = shootingData();
    struct Case {
        IOFileType type;
        const char* name;
    };
    const Case cases[] = {{IOFileType::ioJPEG, "s.jpg"}, {IOFileType::ioPNG, "s.png"}, {IOFileType::ioBMP, "s.bmp"}, {IOFileType::ioTIFF, "s.tif"}};
    for (const Case& c : cases) {
        TSaveImgManager m;
        m.AssignBitmap32(src, &exif);
        const int64_t size = m.GetQptimzedSize(c.type);
        ASSERT_TRUE(m.WriteFile(dir.filePath(QString::fromLatin1(c.name)), true));
        EXPECT_EQ(QFileInfo(dir.filePath(QString::fromLatin1(c.name))).size(), size) << c.name;
    }
    TSaveImgManager empty;
    EXPECT_EQ(empty.GetQptimzedSize(IOFileType::ioPNG), -1);
    EXPECT_FALSE(empty.WriteFile(dir.filePath(QStringLiteral("e.jpg")), true));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("e.jpg"))));
}

// The batch worker's writer is never given shooting data: no EXIF in JPEG or TIFF.
TEST(TSaveImgManager, NoShootingDataMeansNoExifBlock)
{
    QTemporaryDir dir;
    TSaveImgManager m;
    m.AssignBitmap32(testBitmap(50, 40), nullptr);
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("n.jpg")), true));
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("n.tif")), true));
    // Looks for the Exif identifier followed by two zero bytes; the explicit length 6 keeps the
    // zeros in the QByteArray.
    EXPECT_FALSE(readAll(dir.filePath(QStringLiteral("n.jpg"))).contains(QByteArray("Exif\0\0", 6)));
    TIFF* tif = TIFFOpen(QFile::encodeName(dir.filePath(QStringLiteral("n.tif"))).constData(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField returns 0 for an absent tag, so both Make and the EXIF IFD pointer must be
    // missing from the TIFF.
    char* make = nullptr;
    uint64_t exifOffset = 0;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_MAKE, &make), 0);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset), 0);
    TIFFClose(tif);
}

// The shooting data record as it reaches the file (exiftool reads it back).
TEST(TSaveImgManager, ShootingDataReachesTheFile)
{
    // Skipped rather than failed where exiftool is not installed.
    if (output::testing::exiftoolPath().isEmpty())
        GTEST_SKIP() << "exiftool not installed (package libimage-exiftool-perl)";
    QTemporaryDir dir;
    raw::TEXIFData exif = shootingData();
    TSaveImgManager m;
    m.AssignBitmap32(testBitmap(50, 40), &exif);
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("x.jpg")), true));
    QJsonObject t = output::testing::exiftoolTags(dir.filePath(QStringLiteral("x.jpg")));
    EXPECT_EQ(t.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Canon"));
    EXPECT_EQ(t.value(QStringLiteral("IFD0:Model")).toString(), QStringLiteral("Canon EOS 30D"));
    EXPECT_EQ(t.value(QStringLiteral("IFD0:ModifyDate")).toString(), QStringLiteral("2009:07:21 13:03:20"));
    EXPECT_EQ(t.value(QStringLiteral("IFD0:Artist")).toString(), QStringLiteral("Photographer"));
    EXPECT_EQ(t.value(QStringLiteral("IFD0:ImageDescription")).toString(), QStringLiteral("Harbour"));
    EXPECT_NEAR(t.value(QStringLiteral("ExifIFD:ApertureValue")).toVariant().toDouble(), 22.0, 0.01);
    EXPECT_NEAR(t.value(QStringLiteral("ExifIFD:ShutterSpeedValue")).toVariant().toDouble(), 1.0 / 400, 1e-6);
    EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ISO")).toInt(), 640);
    EXPECT_EQ(t.value(QStringLiteral("ExifIFD:FocalLength")).toVariant().toDouble(), 22.0);

    // Not recorded (0): the tag is left out, the photograph is still saved. A later image
    // without shooting data keeps the fields of the last one that had them.
    exif.Aperture = 0;
    exif.ShutterSpeed = 0;
    m.AssignBitmap32(testBitmap(50, 40), &exif);
    // The second assignment carries no shooting data, yet the TIFF is expected to keep the first
    // record's ISO while the zeroed aperture and shutter speed are left out.
    m.AssignBitmap32(testBitmap(50, 40), nullptr);
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("z.tif")), true));
    t = output::testing::exiftoolTags(dir.filePath(QStringLiteral("z.tif")));
    EXPECT_FALSE(t.contains(QStringLiteral("ExifIFD:ApertureValue")));
    EXPECT_FALSE(t.contains(QStringLiteral("ExifIFD:ShutterSpeedValue")));
    EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ISO")).toInt(), 640);
}

// The camera's own tags, read from the file the shooting data came from, win over the decoder's
// fields and reach JPEG and TIFF files; the file describes the written picture (upright, its
// size, sRGB) and leaves the camera's thumbnail behind. When that file cannot be read, the
// decoder's exposure and capture time stand in.
TEST(TSaveImgManager, CameraTagsOfTheSourceFileReachTheFile)
{
    if (output::testing::exiftoolPath().isEmpty())
        GTEST_SKIP() << "exiftool not installed (package libimage-exiftool-perl)";
    QTemporaryDir dir;
    const QString camera = dir.filePath(QStringLiteral("camera.jpg"));
    const QString thumb = dir.filePath(QStringLiteral("thumb.jpg"));
    // Writes two JPEGs of the test image; exiftool then turns one into a camera file with the tags
    // below and embeds the other as its thumbnail.
    for (const QString& path : {camera, thumb}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Bytes jpeg = encodeJpeg(output::testing::makeTestImage(64, 48), 90, 0);
        f.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()));
    }
    QProcess tool;
    // The # form makes exiftool write Orientation as the raw number 6; the output file is expected
    // to report 1 because the written picture is upright.
    tool.start(output::testing::exiftoolPath(),
               {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Fixture"),
                QStringLiteral("-Model=Fixture One"), QStringLiteral("-ISO=200"), QStringLiteral("-ExposureTime=1/250"),
                QStringLiteral("-FNumber=4"), QStringLiteral("-DateTimeOriginal=2021:05:04 10:11:12"),
                QStringLiteral("-SubSecTimeOriginal=345"), QStringLiteral("-OffsetTimeOriginal=+03:00"),
                QStringLiteral("-LensMake=LensCo"), QStringLiteral("-LensModel=Zoom 10-20"),
                QStringLiteral("-LensSerialNumber=L42"), QStringLiteral("-SerialNumber=B99"),
                QStringLiteral("-Copyright=Fixture Owner"), QStringLiteral("-GPSLatitude=59.93"),
                QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=30.31"),
                QStringLiteral("-GPSLongitudeRef=E"), QStringLiteral("-Orientation#=6"),
                QStringLiteral("-ThumbnailImage<=") + thumb, camera});
    // Waits up to 30 seconds and fails on a nonzero exit, printing exiftool's error output.
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    raw::TEXIFData exif = shootingData();
    // An Artist of unknown is expected to be dropped: fromCamera lists IFD0:Artist as absent.
    exif.Artist = QStringLiteral("unknown"); // a camera without its owner's name
    exif.SourceFile = camera;
    struct Expected {
        const char* tag;
        const char* value; // nullptr: absent
    };
    // When the camera file can be read, its tags win, ModifyDate still comes from the decoder's
    // date, the thumbnail is left out and an sRGB profile is added.
    const Expected fromCamera[] = {
        {"IFD0:Make", "Fixture"}, {"IFD0:Model", "Fixture One"}, {"ExifIFD:ISO", "200"},
        {"ExifIFD:ExposureTime", "0.004"}, {"ExifIFD:FNumber", "4"},
        {"ExifIFD:DateTimeOriginal", "2021:05:04 10:11:12"}, {"ExifIFD:SubSecTimeOriginal", "345"},
        {"ExifIFD:OffsetTimeOriginal", "+03:00"}, {"ExifIFD:LensMake", "LensCo"},
        {"ExifIFD:LensModel", "Zoom 10-20"}, {"ExifIFD:LensSerialNumber", "L42"},
        {"ExifIFD:SerialNumber", "B99"}, {"IFD0:Copyright", "Fixture Owner"}, {"GPS:GPSLatitude", "59.93"},
        {"GPS:GPSLongitudeRef", "E"}, {"IFD0:Orientation", "1"}, {"IFD0:Software", "Dravik 2.0"},
        {"IFD0:ModifyDate", "2009:07:21 13:03:20"}, {"IFD0:Artist", nullptr}, {"IFD1:ThumbnailImage", nullptr},
        {"ICC_Profile:ProfileDescription", "sRGB built-in"},
    };
    // The camera's file gone: what the decoder read.
    const Expected fromDecoder[] = {
        {"IFD0:Make", "Canon"}, {"ExifIFD:ISO", "640"}, {"ExifIFD:ExposureTime", "0.0025"},
        {"ExifIFD:FNumber", "22"}, {"ExifIFD:DateTimeOriginal", "2009:07:21 13:03:20"},
        {"ExifIFD:CreateDate", "2009:07:21 13:03:20"}, {"ExifIFD:LensModel", nullptr},
        {"IFD0:Artist", "Photographer"}, {"IFD0:Orientation", "1"},
    };
    struct Case {
        const char* name;
        bool cameraFile;
        const Expected* expected;
        size_t count;
    };
    const Case cases[] = {
        {"c.jpg", true, fromCamera, std::size(fromCamera)},
        {"c.tif", true, fromCamera, std::size(fromCamera)},
        {"d.jpg", false, fromDecoder, std::size(fromDecoder)},
        {"d.tif", false, fromDecoder, std::size(fromDecoder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoder-only cases point SourceFile at a path in the temporary directory that is never
        // created.
        raw::TEXIFData e = c.cameraFile ? exif : shootingData();
        if (!c.cameraFile)
            e.SourceFile = dir.filePath(QStringLiteral("gone.CR2"));
        TSaveImgManager m;
        m.AssignBitmap32(testBitmap(150, 100), &e);
        // Resampling to 75x50 lets the JPEG cases check that ExifImageWidth and Height describe
        // the written picture, not the 150x100 source or the camera's 64x48 image.
        m.Resample(75, 50, ResampleFilter::Bicubic);
        ASSERT_TRUE(m.WriteFile(dir.filePath(QString::fromLatin1(c.name)), true));
        const QJsonObject t = output::testing::exiftoolTags(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_FALSE(t.isEmpty());
        for (size_t i = 0; i < c.count; ++i) {
            const QString tag = QString::fromLatin1(c.expected[i].tag);
            // A null expected value means the tag must not appear at all.
            if (c.expected[i].value)
                EXPECT_EQ(t.value(tag).toVariant().toString(), QString::fromUtf8(c.expected[i].value)) << c.expected[i].tag;
            else
                EXPECT_FALSE(t.contains(tag)) << c.expected[i].tag << " = " << t.value(tag).toVariant().toString().toStdString();
        }
        if (QString::fromLatin1(c.name).endsWith(QLatin1String(".jpg"))) {
            EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ExifImageWidth")).toInt(), 75);
            EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ExifImageHeight")).toInt(), 50);
        }
    }
}

// A writer given a shared bitmap encodes from its 32-bit pixels and makes the 24-bit raster only
// when a step needs it; every step must come out as with a writer given a copy. After a JPEG
// step another format stores the decoded JPEG.
TEST(TSaveImgManager, SharedBitmapGivesWhatACopyGives)
{
    struct Case {
        const char* name;
        QSize resize;  // empty: none
        int quality;   // 0: no JPEG step
        int64_t limit; // with quality 0 and limit > 0: a size-limit search
        const char* file;
    };
    const Case cases[] = {
        {"jpeg at once", {}, 0, 0, "a.jpg"},
        {"quality", {}, 85, 0, "b.jpg"},
        {"quality then png", {}, 60, 0, "c.png"},
        {"limit then tiff", {}, 0, 12000, "d.tif"},
        {"resize, quality, bmp", {70, 50}, 90, 0, "e.bmp"},
        {"png", {}, 0, 0, "f.png"},
        {"resize then jpeg", {101, 61}, 0, 0, "g.jpg"},
    };
    QTemporaryDir dir;
    const raw::TEXIFData exif = shootingData();
    for (const Case& c : cases) {
        // A fresh shared pointer per case, so its use_count at the end shows whether the shared
        // manager still holds it.
        const auto source = std::make_shared<const Bitmap32>(testBitmap(150, 100));
        // A copy kept to prove at the end that nothing was written through the shared bitmap.
        const Bitmap32 original = *source;
        TSaveImgManager copied, shared;
        copied.AssignBitmap32(*source, &exif);
        shared.AssignBitmap32(source, &exif);
        ASSERT_EQ(shared.Width(), 150) << c.name;
        Bitmap32 viewCopied, viewShared;
        copied.ToBitmap32(&viewCopied);
        shared.ToBitmap32(&viewShared);
        EXPECT_TRUE(viewShared == viewCopied) << c.name;
        QByteArray jpegWritten;
        for (TSaveImgManager* m : {&copied, &shared}) {
            if (!c.resize.isEmpty())
                m->Resample(c.resize.width(), c.resize.height(), ResampleFilter::Bicubic);
            // Each view starts as its manager's first ToBitmap32 copy and is replaced with the
            // decoded JPEG by OptimizeJPEG.
            Bitmap32& view = m == &copied ? viewCopied : viewShared;
            if (c.quality > 0 || c.limit > 0) {
                // With quality 0, the 12000 limit starts a size-limit search; a positive return is
                // the chosen encoding's size.
                ASSERT_GT(m->OptimizeJPEG(&view, c.quality, c.limit, 0), 0) << c.name;
            }
            // Only the shared manager's chosen JPEG is written out, so its bytes can be checked
            // against the view and against the later format's file.
            if (m == &shared && (c.quality > 0 || c.limit > 0)) {
                const QString jpg = dir.filePath(QStringLiteral("chosen.jpg"));
                ASSERT_TRUE(m->WriteFile(jpg, true));
                jpegWritten = readAll(jpg);
            }
        }
        EXPECT_EQ(shared.Width(), copied.Width()) << c.name;
        EXPECT_EQ(shared.Height(), copied.Height()) << c.name;
        EXPECT_TRUE(viewShared == viewCopied) << c.name;
        const QString name = QString::fromLatin1(c.file);
        const IOFileType type = fileTypeFromName(name);
        const int64_t size = shared.GetQptimzedSize(type);
        EXPECT_EQ(size, copied.GetQptimzedSize(type)) << c.name;
        ASSERT_TRUE(copied.WriteFile(dir.filePath(QStringLiteral("copied-") + name), true));
        ASSERT_TRUE(shared.WriteFile(dir.filePath(QStringLiteral("shared-") + name), true));
        const QByteArray bytes = readAll(dir.filePath(QStringLiteral("shared-") + name));
        EXPECT_EQ(bytes, readAll(dir.filePath(QStringLiteral("copied-") + name))) << c.name;
        EXPECT_EQ(bytes.size(), size) << c.name;
        if (!jpegWritten.isEmpty()) {
            // What is shown after the JPEG step is the JPEG as written, and another format
            // stores exactly that picture.
            const Image24 decoded =
                decodeJpeg(reinterpret_cast<const uint8_t*>(jpegWritten.constData()), size_t(jpegWritten.size()));
            ASSERT_EQ(viewShared.width(), decoded.width) << c.name;
            int mismatches = 0;
            for (int y = 0; y < decoded.height; ++y)
                for (int x = 0; x < decoded.width; ++x) {
                    const uint8_t* p = decoded.row(y) + 3 * x;
                    mismatches += viewShared.pixel(x, y) != imaging::makeColor(p[0], p[1], p[2]);
                }
            EXPECT_EQ(mismatches, 0) << c.name;
            // For PNG the file must equal encodePng of the decoded JPEG, showing the later format
            // stores the JPEG's pixels.
            if (type == IOFileType::ioPNG) {
                const Bytes png = encodePng(decoded);
                EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()))) << c.name;
            }
        }
        EXPECT_TRUE(*source == original) << c.name; // the shared bitmap is only read
        // Once the working image is made of something else the writer lets go of the bitmap.
        const bool transformed = !c.resize.isEmpty() || c.quality > 0 || c.limit > 0 || type != IOFileType::ioJPEG;
        EXPECT_EQ(source.use_count(), transformed ? 1 : 2) << c.name;
    }
}

// A bitmap handed over writes the same files as a copied one, and the caller's is left empty.
TEST(TSaveImgManager, HandedOverBitmapGivesWhatACopyGives)
{
    QTemporaryDir dir;
    const raw::TEXIFData exif = shootingData();
    for (const char* file : {"a.jpg", "b.png"}) {
        Bitmap32 source = testBitmap(150, 100);
        TSaveImgManager copied, taken;
        copied.AssignBitmap32(source, &exif);
        // The copy is taken first, so both managers start from the same pixels before the move
        // empties source.
        taken.AssignBitmap32(std::move(source), &exif);
        EXPECT_TRUE(source.isEmpty()) << file;
        ASSERT_EQ(taken.Width(), 150) << file;
        ASSERT_EQ(taken.Height(), 100) << file;
        const QString name = QString::fromLatin1(file);
        ASSERT_TRUE(copied.WriteFile(dir.filePath(QStringLiteral("copied-") + name), true));
        ASSERT_TRUE(taken.WriteFile(dir.filePath(QStringLiteral("taken-") + name), true));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("taken-") + name)),
                  readAll(dir.filePath(QStringLiteral("copied-") + name)))
            << file;
    }
}

// A pixel size is a box the photograph fits into with its proportions, turned for a photograph of
// the other orientation, and never a reason to enlarge it.
TEST(TSaveImgManager, SaveWithParamsFitsThePhotographIntoThePixelBox)
{
    // Expected sizes scale both sides by the smaller box-to-side ratio, with the box swapped when
    // the photograph's orientation differs from the one it is stored for: 600x400 in 192x108
    // scales by 108/400 = 0.27 to 162x108, while with portraitSet the box becomes 108x192 and
    // 108/600 = 0.18 gives 108x72.
    struct Case {
        int w, h;
        int bw, bh;
        bool portraitSet;
        int ew, eh;
    };
    const Case cases[] = {
        {600, 400, 192, 108, false, 162, 108},  // the box's height limits a 3:2 photograph
        {400, 600, 192, 108, false, 108, 162},  // turned for a portrait photograph
        {600, 400, 192, 108, true, 108, 72},    // a box stored for portraits, on a landscape
        {400, 600, 192, 108, true, 72, 108},
        {500, 500, 192, 108, false, 108, 108},  // a square counts as landscape
        {600, 400, 300, 300, false, 300, 200},  // a square box limits the long side
        {406, 658, 512, 512, false, 316, 512},  // a 1626 x 2632 crop in a 2048 box, scaled by 4
        {306, 204, 512, 512, false, 306, 204},  // smaller than the box: kept, not enlarged
        {600, 400, 600, 100, false, 150, 100},
    };
    QTemporaryDir dir;
    // Each case is checked twice: through a PNG save, which resamples the working image, and
    // through the static PixelBoxSize.
    for (const Case& c : cases) {
        state::TSaveParamState s = state::StandardAutoSaveState();
        s.ImgFormat = state::ifPNG;
        s.SizeSetPixels = true;
        s.SizePixels = {c.bw, c.bh};
        s.PortraitOrientation = c.portraitSet;
        TSaveImgManager m;
        m.AssignBitmap32(testBitmap(c.w, c.h), nullptr);
        ASSERT_EQ(m.SaveWithParams(s, dir.filePath(QStringLiteral("o.png")), {}, false), 0);
        EXPECT_EQ(QSize(m.Width(), m.Height()), QSize(c.ew, c.eh))
            << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh << " portrait " << c.portraitSet;
        EXPECT_EQ(TSaveImgManager::PixelBoxSize(c.w, c.h, c.bw, c.bh, c.portraitSet), QSize(c.ew, c.eh));
    }
    // PNG ignores the JPEG settings: no quality search even with an impossible limit.
    state::TSaveParamState png = jpegLimit(1);
    png.ImgFormat = state::ifPNG;
    TSaveImgManager m;
    m.AssignBitmap32(testBitmap(60, 40), nullptr);
    EXPECT_EQ(m.SaveWithParams(png, dir.filePath(QStringLiteral("p.png")), {}, false), 0);
    // Quality 0 shows that no JPEG step ran.
    EXPECT_EQ(m.Quality(), 0);
}

TEST(TSaveImgManager, SizeLimitMissedWritesNothing)
{
    QTemporaryDir dir;
    TSaveImgManager m;
    m.AssignBitmap32(testBitmap(200, 150), nullptr);
    EXPECT_EQ(m.SaveWithParams(jpegLimit(1), dir.filePath(QStringLiteral("t.jpg")), {}, false), -3);
    EXPECT_EQ(m.Quality(), 10); // the working image shows quality 10
    // Hidden entries are listed too, so a leftover temporary file would also fail the check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    TSaveImgManager empty;
    // An empty manager returns -254 before any size search.
    EXPECT_EQ(empty.SaveWithParams(jpegLimit(10), dir.filePath(QStringLiteral("t.jpg")), {}, false), -254);
}

TEST(TSaveImgManager, SaveDialogThroughTheInterface)
{
    QTemporaryDir dir;
    FakeDialog dialog;
    TSaveImgManager m;
    m.SetSaveFileDialog(&dialog);
    // Without a path SaveWithParams asks the dialog; -254 covers both an empty manager, for which
    // the dialog is never called, and a cancelled dialog.
    EXPECT_EQ(m.SaveWithParams(state::StandardAutoSaveState(), {}, QStringLiteral("IMG_1"), false), -254);
    EXPECT_EQ(dialog.calls, 0); // empty: no dialog

    m.AssignBitmap32(testBitmap(40, 30), nullptr);
    dialog.answer.clear(); // the user cancels
    EXPECT_EQ(m.SaveWithParams(state::StandardAutoSaveState(), {}, QStringLiteral("IMG_1"), false), -254);
    EXPECT_EQ(dialog.title, QStringLiteral("Сохранение изображения"));
    // With false as the last argument the filter offers only JPEG and the suffix is jpg; with true
    // below it lists several formats and suggests tif.
    EXPECT_EQ(dialog.filter, QStringLiteral("JPEG Bitmap (JPG)|*.jpg"));
    EXPECT_EQ(dialog.suffix, QStringLiteral("jpg"));
    EXPECT_EQ(dialog.initial, QStringLiteral("IMG_1"));

    m.AssignBitmap32(testBitmap(40, 30), nullptr);
    const QString chosen = dir.filePath(QStringLiteral("IMG_1.jpg"));
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The 3-byte file is expected to be replaced by the image, so its size grows past 3.
    dialog.answer = chosen; // the dialog already asked before replacing
    EXPECT_EQ(m.SaveWithParams(state::StandardAutoSaveState(), {}, QStringLiteral("IMG_1"), true), 0);
    EXPECT_EQ(dialog.suffix, QStringLiteral("tif"));
    EXPECT_TRUE(dialog.filter.startsWith(QStringLiteral("JPEG Bitmap (JPG)|*.jpg|Portable Network Graphics (PNG)|*.png|")));
    EXPECT_GT(QFileInfo(chosen).size(), 3);

    // A typed extension matching no supported format gets the requested type's extension appended
    // rather than replaced.
    dialog.answer = dir.filePath(QStringLiteral("typed.xyz")); // no format of ours: default added
    EXPECT_TRUE(m.SaveDialog(IOFileType::ioPNG, {}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.xyz.png"))));
}

// GetNewFileExtension replaces the last extension of the file name or appends one when there is
// none, ignores dots in directory names, and yields jpg for ioAny; ImgFormatToIOFileType gives
// ioAny for an unknown format value.
TEST(TSaveImgManager, FileNamesAndTypes)
{
    struct Case {
        const char* in;
        IOFileType type;
        const char* out;
    };
    const Case cases[] = {
        {"IMG_0001.CR2", IOFileType::ioJPEG, "IMG_0001.jpg"},
        {"IMG_0001.CR2", IOFileType::ioAny, "IMG_0001.jpg"},
        {"a", IOFileType::ioTIFF, "a.tif"},
        {"a.b.c", IOFileType::ioBMP, "a.b.bmp"},
        {"/x/dir.d/photo", IOFileType::ioPNG, "/x/dir.d/photo.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSaveImgManager::GetNewFileExtension(QString::fromUtf8(c.in), c.type), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(TSaveImgManager::ImgFormatToIOFileType(state::ifJPEG), IOFileType::ioJPEG);
    EXPECT_EQ(TSaveImgManager::ImgFormatToIOFileType(state::ifPNG), IOFileType::ioPNG);
    EXPECT_EQ(TSaveImgManager::ImgFormatToIOFileType(state::ifBMP), IOFileType::ioBMP);
    EXPECT_EQ(TSaveImgManager::ImgFormatToIOFileType(state::ifTIFF), IOFileType::ioTIFF);
    EXPECT_EQ(TSaveImgManager::ImgFormatToIOFileType(state::TImgFormat(9)), IOFileType::ioAny);

    QTemporaryDir dir;
    TSaveImgManager m;
    m.AssignBitmap32(testBitmap(10, 10), nullptr);
    // With false as the second argument WriteFile is expected not to overwrite: the second write
    // to w.jpg lands in w(1).jpg, which LastWrittenFile reports.
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("w.jpg")), false));
    ASSERT_TRUE(m.WriteFile(dir.filePath(QStringLiteral("w.jpg")), false));
    EXPECT_EQ(m.LastWrittenFile(), dir.filePath(QStringLiteral("w(1).jpg")));
}
