/*
 * Reads ordinary picture files into Bitmap32 through Qt's image readers and loads the program's
 * own Data/Images pictures. Both bitmap loaders check their arguments and the file first, then
 * share loadPicture. loadPicture rejects metafiles, applies the stored orientation, and decodes
 * JPEGs reduced toward the box. It then converts the picture to 32-bit ARGB words and copies them
 * row by row. Failures come back as text in ErrorText, and the two loaders differ only in their
 * texts.
 */
#include "PictureLoaders.h"

#include <algorithm>
#include <cstring>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageIOHandler>

#include "state/SettingsStore.h"

namespace dravik::app {

namespace {

// The not-found and bad-format messages of one loader, so that loadPicture can report in its
// caller's wording.
struct LoaderTexts {
    const char* notFound;
    const char* invalidFormat;
};

constexpr LoaderTexts kPictureTexts {"File not found", "Invalid image format"};
constexpr LoaderTexts kThumbnailTexts {"File not found for LoadPictureToBitmap32",
    "Invalid image format for LoadPictureToBitmap32"};

QString readerFailure(const QString& reason)
{
    return QStringLiteral("LoadPictureToBitmap32: ") + reason;
}

// The reader may report either name for a JPEG file, so both are accepted.
bool isJpegFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

// The size to decode at so the upright picture fits the box, or an invalid size for full size.
QSize reducedSize(const QImageReader& reader, int MaxWidth, int MaxHeight)
{
    // The stored size from the file's header, before orientation; it is invalid when the reader
    // cannot tell.
    QSize s = reader.size();
    if (!s.isValid() || MaxWidth <= 0 || MaxHeight <= 0)
        return {};
    QSize box(MaxWidth, MaxHeight);
    // With a 90-degree turn the box is swapped: a 300 x 400 box becomes 400 x 300, so a stored
    // 4000 x 3000 photo is decoded at 400 x 300 and, turned upright, fills 300 x 400.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        box.transpose(); // the decoder works before the picture is turned upright
    if (s.width() <= box.width() && s.height() <= box.height())
        return {};
    // expandedTo keeps a very long, thin picture from getting a zero side.
    return s.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The common steps of both loaders; Target is already empty.
void loadPicture(imaging::Bitmap32& Target, const QString& FileName, int MaxWidth, int MaxHeight,
    const LoaderTexts& texts, QString& ErrorText)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        ErrorText = readerFailure(QStringLiteral("metafiles are not supported"));
        return;
    }
    // A ".mask" file is forced to the JPEG reader; every other file gets an empty format, so the
    // reader detects it from the content.
    QImageReader reader(FileName, ext == QLatin1String("mask") ? QByteArray("jpeg") : QByteArray());
    reader.setAutoTransform(true);
    // Only the JPEG reader is asked for a reduced size; other formats are decoded at full size
    // whatever the box.
    if (isJpegFormat(reader.format())) {
        const QSize reduced = reducedSize(reader, MaxWidth, MaxHeight);
        if (reduced.isValid())
            reader.setScaledSize(reduced);
    }
    QImage image;
    if (!reader.read(&image)) {
        const QString reason = reader.errorString();
        ErrorText = readerFailure(reason.isEmpty() ? QStringLiteral("unreadable picture") : reason);
        return;
    }
    // A picture that decodes with no pixels counts as a bad format, not a reader failure.
    if (image.width() == 0 || image.height() == 0) {
        ErrorText = QString::fromLatin1(texts.invalidFormat);
        return;
    }
    // The bitmap's pixel words are QImage's ARGB32 words; a picture without alpha is opaque.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The conversion gives a null image when it cannot allocate the copy.
    if (image.isNull()) {
        ErrorText = readerFailure(QStringLiteral("out of memory"));
        return;
    }
    // The copy goes row by row, width times 4 bytes each, so neither side's row length has to
    // match the other's.
    Target.setSize(image.width(), image.height());
    const bool opaque = !image.hasAlphaChannel();
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* dst = Target.scanLine(y);
        // ORing in the alpha mask forces every pixel of a picture without alpha to be opaque,
        // whatever its top byte held.
        if (opaque) {
            for (int x = 0; x < image.width(); ++x)
                dst[x] = src[x] | imaging::kAlphaMask;
        } else {
            std::memcpy(dst, src, size_t(image.width()) * 4);
        }
    }
}

} // namespace

// The file is checked before the bitmap is cleared; the bitmap is cleared only once the file
// exists.
void LoadPictureToBitmap32(imaging::Bitmap32* Bitmap, const QString& FileName, int MaxWidth, int MaxHeight,
    QString& ErrorText)
{
    ErrorText.clear();
    if (!Bitmap) {
        ErrorText = QStringLiteral("Bitmap32 for LoadPictureToBitmap32 is nil");
        return;
    }
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        ErrorText = QString::fromLatin1(kPictureTexts.notFound);
        return;
    }
    Bitmap->clear();
    loadPicture(*Bitmap, FileName, MaxWidth, MaxHeight, kPictureTexts, ErrorText);
}

// Here the target is cleared before the file check and cleared again after any error, so it is
// empty whenever ErrorText is set.
void LoadPictureThumbnail(imaging::Bitmap32* Target, const QString& FileName, bool UseEmbeddedThumbnail,
    int MaxWidth, int MaxHeight, QString& ErrorText)
{
    ErrorText.clear();
    if (!Target) {
        ErrorText = QStringLiteral("Bitmap32 for LoadPictureToBitmap32 is nil");
        return;
    }
    Target->clear();
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        ErrorText = QString::fromLatin1(kThumbnailTexts.notFound);
        return;
    }
    // Qt's readers have no separate embedded-thumbnail path; the reduced JPEG decode is the quick one.
    Q_UNUSED(UseEmbeddedThumbnail);
    loadPicture(*Target, FileName, MaxWidth, MaxHeight, kThumbnailTexts, ErrorText);
    if (!ErrorText.isEmpty())
        Target->clear();
}

QImage LoadDataPicture(const QString& FileName, qreal DevicePixelRatio)
{
    const QString folder = state::SettingsStore::InstallDataDir() + QStringLiteral("Images/");
    if (DevicePixelRatio > 1.0) {
        const QFileInfo info(FileName);
        QImage twice(folder + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
        if (!twice.isNull()) {
            twice.setDevicePixelRatio(2.0);
            return twice;
        }
    }
    return QImage(folder + FileName);
}

} // namespace dravik::app
