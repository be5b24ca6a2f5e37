// Reading ordinary pictures into bitmaps: extension dispatch, orientation, alpha, size limits and
// the exact error texts of both loaders.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/PictureLoaders.h"

using dravik::imaging::Bitmap32;
using dravik::app::LoadPictureThumbnail;
using dravik::app::LoadPictureToBitmap32;

namespace {

// A picture whose left half is red and right half blue, so a turn can be told from the result.
QImage halves(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgba(255, 0, 0, alpha ? 128 : 255) : qRgba(0, 0, 255, 255));
    return img;
}

// A JPEG of img; with Orientation (the EXIF value, 6 = turn 90 degrees clockwise to show) the
// pixels stay as they are and an EXIF block with the orientation follows the start marker.
bool writeJpeg(const QImage& img, const QString& path, int Orientation = 0)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, "jpeg", 95))
            return false;
    }
    if (Orientation != 0) {
        // "Exif\0\0", little-endian TIFF header, one IFD entry: 0x0112 SHORT 1 = Orientation.
        const char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
            char(Orientation), 0, 0, 0, 0, 0, 0, 0};
        QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
        QByteArray app1("\xFF\xE1", 2);
        const int length = int(payload.size()) + 2;
        app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
        jpeg.insert(2, app1);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

bool redish(uint32_t c)
{
    return dravik::imaging::redOf(c) > 200 && dravik::imaging::blueOf(c) < 60;
}

} // namespace

class PictureLoadersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void errorsOfBothLoaders();
    void pngKeepsItsAlpha();
    void jpegIsOpaqueAndUpright();
    void maskIsReadAsJpeg();
    void jpegIsReducedTowardTheBox();
    void thumbnailLoaderReadsTheSamePicture();

private:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

void PictureLoadersTest::errorsOfBothLoaders()
{
    QFile junk(path("junk.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a picture at all");
    junk.close();
    QFile meta(path("drawing.wmf"));
    QVERIFY(meta.open(QIODevice::WriteOnly));
    meta.write("\xD7\xCD\xC6\x9A");
    meta.close();

    struct Case {
        QString file;
        bool nullBitmap;
        QString picture;   // LoadPictureToBitmap32
        QString thumbnail; // LoadPictureThumbnail
        bool prefixOnly;   // the reader's reason follows the prefix
    };
    const Case cases[] = {
        {path("x.png"), true, "Bitmap32 for LoadPictureToBitmap32 is nil", "Bitmap32 for LoadPictureToBitmap32 is nil", false},
        {path("missing.jpg"), false, "File not found", "File not found for LoadPictureToBitmap32", false},
        {QString(), false, "File not found", "File not found for LoadPictureToBitmap32", false},
        {path("junk.png"), false, "LoadPictureToBitmap32: ", "LoadPictureToBitmap32: ", true},
        {path("drawing.wmf"), false, "LoadPictureToBitmap32: ", "LoadPictureToBitmap32: ", true},
    };
    for (const Case& c : cases) {
        Bitmap32 bmp(4, 4);
        QString error = QStringLiteral("stale");
        LoadPictureToBitmap32(c.nullBitmap ? nullptr : &bmp, c.file, 0, 0, error);
        QString thumbError = QStringLiteral("stale");
        Bitmap32 thumb(4, 4);
        LoadPictureThumbnail(c.nullBitmap ? nullptr : &thumb, c.file, true, 0, 0, thumbError);
        if (c.prefixOnly) {
            QVERIFY2(error.startsWith(c.picture) && error.size() > c.picture.size(), qPrintable(error));
            QVERIFY2(thumbError.startsWith(c.thumbnail) && thumbError.size() > c.thumbnail.size(), qPrintable(thumbError));
            QVERIFY(bmp.isEmpty());
            QVERIFY(thumb.isEmpty());
        } else {
            QCOMPARE(error, c.picture);
            QCOMPARE(thumbError, c.thumbnail);
        }
    }
}

void PictureLoadersTest::pngKeepsItsAlpha()
{
    QVERIFY(halves(10, 6, true).save(path("alpha.png")));
    Bitmap32 bmp;
    QString error;
    LoadPictureToBitmap32(&bmp, path("alpha.png"), 0, 0, error);
    QCOMPARE(error, QString());
    QCOMPARE(bmp.width(), 10);
    QCOMPARE(bmp.height(), 6);
    QCOMPARE(bmp.pixel(0, 0), dravik::imaging::makeColor(255, 0, 0, 128));
    QCOMPARE(bmp.pixel(9, 5), dravik::imaging::makeColor(0, 0, 255, 255));
}

void PictureLoadersTest::jpegIsOpaqueAndUpright()
{
    // Stored landscape with the camera's "turn 90 degrees" mark: read as a portrait, red on top.
    QVERIFY(writeJpeg(halves(40, 20, false), path("turned.jpg"), 6));
    Bitmap32 bmp;
    QString error;
    LoadPictureToBitmap32(&bmp, path("turned.jpg"), 0, 0, error);
    QCOMPARE(error, QString());
    QCOMPARE(bmp.width(), 20);
    QCOMPARE(bmp.height(), 40);
    QVERIFY(redish(bmp.pixel(10, 5)));
    QVERIFY(!redish(bmp.pixel(10, 35)));
    for (int i = 0; i < 20 * 40; ++i)
        QCOMPARE(dravik::imaging::alphaOf(bmp.bits()[i]), uint8_t(255));
}

void PictureLoadersTest::maskIsReadAsJpeg()
{
    QVERIFY(writeJpeg(halves(16, 8, false), path("shape.mask")));
    Bitmap32 bmp;
    QString error;
    LoadPictureToBitmap32(&bmp, path("shape.mask"), 0, 0, error);
    QCOMPARE(error, QString());
    QCOMPARE(bmp.width(), 16);
    // A PNG named .mask is not a JPEG and is refused.
    QVERIFY(halves(16, 8, false).save(path("png.mask"), "png"));
    LoadPictureToBitmap32(&bmp, path("png.mask"), 0, 0, error);
    QVERIFY(error.startsWith(QStringLiteral("LoadPictureToBitmap32: ")));
}

void PictureLoadersTest::jpegIsReducedTowardTheBox()
{
    QVERIFY(writeJpeg(halves(400, 300, false), path("big.jpg")));
    struct Case {
        int maxW, maxH;
        QSize expected;
    };
    const Case cases[] = {
        {0, 0, {400, 300}},       // no box: full size
        {100, 0, {400, 300}},     // both sides must be given
        {100, 100, {100, 75}},    // reduced, aspect kept
        {1000, 1000, {400, 300}}, // never enlarged
    };
    for (const Case& c : cases) {
        Bitmap32 bmp;
        QString error;
        LoadPictureToBitmap32(&bmp, path("big.jpg"), c.maxW, c.maxH, error);
        QCOMPARE(error, QString());
        QCOMPARE(QSize(bmp.width(), bmp.height()), c.expected);
    }
}

void PictureLoadersTest::thumbnailLoaderReadsTheSamePicture()
{
    QVERIFY(writeJpeg(halves(400, 200, false), path("thumb.jpg"), 6));
    Bitmap32 thumb(3, 3);
    QString error;
    LoadPictureThumbnail(&thumb, path("thumb.jpg"), true, 50, 50, error);
    QCOMPARE(error, QString());
    QCOMPARE(QSize(thumb.width(), thumb.height()), QSize(25, 50));
    QVERIFY(redish(thumb.pixel(12, 5)));
}

QTEST_MAIN(PictureLoadersTest)
#include "PictureLoadersTest.moc"
