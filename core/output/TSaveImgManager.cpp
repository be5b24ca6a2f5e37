/*
 * Holds the picture being saved in one of three forms: a shared 32-bit source, a 24-bit working
 * raster, or the chosen JPEG's bytes. Assigning fills one form and resets the others, and
 * WorkingImage24 builds the raster on demand, from the source or by decoding the JPEG. Resizing,
 * the JPEG quality search, encoding to each format and writing through writeFileSafely all work on
 * these forms, while FWidth and FHeight follow the current size. EncodeWithParams applies save
 * settings: it resizes first, then encodes a JPEG at a fixed quality or under a size limit,
 * optionally decoding the result into a caller's bitmap.
 */
#include "output/TSaveImgManager.h"

#include "imaging/ParallelPixels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <QFileInfo>

#include "output/CameraExif.h"
#include "output/JpegQualitySearch.h"
#include "output/SafeFileWriter.h"
#include "state/TSaveParamState.h"

namespace dravik::output {

namespace {

// Days since 30 December 1899 -> "YYYY:MM:DD HH:MM:SS", no time-zone conversion.
std::string formatExifDateTime(double days)
{
    using namespace std::chrono;
    // Shifted by 25569 days to the system clock's origin and rounded to whole milliseconds before
    // splitting.
    const long long ms = std::llround((days - 25569.0) * 86400000.0);
    // Negative counts are rounded down rather than toward zero, so a time before the origin still
    // splits into the right day and a non-negative time of day: -1 ms gives -1 s, which is
    // 23:59:59 of the previous day.
    const long long secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const sys_seconds t{seconds{secs}};
    const auto day = floor<std::chrono::days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{t - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d:%02u:%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buf;
}

// Filters are description|pattern pairs. SaveDialog takes the last three characters as the default
// suffix, so each string must end in an extension; for ioAny that suffix is "tif".
QString dialogFilter(IOFileType type)
{
    switch (type) {
    case IOFileType::ioAny:
        return QStringLiteral("JPEG Bitmap (JPG)|*.jpg|Portable Network Graphics (PNG)|*.png|"
                              "Windows Bitmap (BMP)|*.bmp|TIFF Bitmap (TIF)|*.tif");
    case IOFileType::ioJPEG:
        return QStringLiteral("JPEG Bitmap (JPG)|*.jpg");
    case IOFileType::ioPNG:
        return QStringLiteral("Portable Network Graphics (PNG)|*.png");
    case IOFileType::ioBMP:
        return QStringLiteral("Windows Bitmap (BMP)|*.bmp");
    case IOFileType::ioTIFF:
        return QStringLiteral("TIFF Bitmap (TIF)|*.tif");
    }
    return {};
}

// Sizes a bitmap on a thread of its own and writes one byte to every page of it: the kernel's
// work of handing out fresh memory (tens of milliseconds for a 24-megapixel bitmap) then runs
// beside the encoding instead of inside the decoding. Joined when it goes out of scope.
class PreparedBitmap {
public:
    PreparedBitmap(int Width, int Height)
    {
        try {
            // The lambda captures this, so the thread must be joined before FBitmap is used
            // elsewhere; Take and the destructor both join.
            FThread = std::thread([this, Width, Height] {
                try {
                    FBitmap.setSize(Width, Height);
                } catch (const std::bad_alloc&) {
                    return; // the decoder asks again and reports it
                }
                // Writing one byte per 4096-byte step makes the kernel map each page now; volatile
                // keeps these stores from being dropped.
                auto* bytes = reinterpret_cast<volatile uint8_t*>(FBitmap.bits());
                const size_t size = FBitmap.pixelCount() * 4;
                for (size_t i = 0; i < size; i += 4096)
                    bytes[i] = 0;
            });
        } catch (const std::system_error&) {
            // No thread to be had: the decoder sizes the bitmap itself.
        }
    }
    ~PreparedBitmap()
    {
        if (FThread.joinable())
            FThread.join();
    }
    imaging::Bitmap32 Take()
    {
        if (FThread.joinable())
            FThread.join();
        // When sizing failed or no thread started, the bitmap returned is empty and the decoder
        // sizes it itself.
        return std::move(FBitmap);
    }

private:
    imaging::Bitmap32 FBitmap;
    std::thread FThread;
};

} // namespace

ResampleFilter FilterOf(state::TInterpAlg alg)
{
    return alg == state::iaLinear ? ResampleFilter::Linear : ResampleFilter::Bicubic;
}

ExifFields ExifFieldsFromShootingData(const raw::TEXIFData& exif)
{
    ExifFields f;
    f.make = exif.Make.toStdString();
    f.model = exif.Model.toStdString();
    // Cameras without an owner's name set write "unknown" there: no artist is known then.
    const QString artist = exif.Artist.trimmed();
    if (artist.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0)
        f.artist = artist.toStdString();
    f.description = exif.Description.toStdString();
    // The APEX values need a logarithm: an aperture or exposure time of 0 means "not recorded",
    // and an f-number below 1 has no unsigned APEX value; those tags are left out.
    if (exif.Aperture >= 1.0f)
        f.apertureValue = 2.0 * std::log2(double(exif.Aperture));
    // The shutter speed value is minus log2 of the exposure time: 1/250 s gives about 7.97, while
    // f/2.8 above gives an aperture value of about 2.97.
    if (exif.ShutterSpeed > 0.0f)
        f.shutterSpeedValue = -std::log2(double(exif.ShutterSpeed));
    // The plain f-number is kept for any positive aperture, including below 1, where the APEX
    // value is left out.
    if (exif.Aperture > 0.0f)
        f.fNumber = double(exif.Aperture);
    if (exif.ShutterSpeed > 0.0f)
        f.exposureTime = double(exif.ShutterSpeed);
    if (exif.ISO > 0)
        f.iso = exif.ISO;
    if (exif.FocalLength > 0)
        f.focalLength = double(exif.FocalLength);
    // A time stamp of 0 (1 January 1970) is what LibRaw reports when the camera recorded none.
    if (exif.DateAndTime > 25569.0)
        f.dateTime = formatExifDateTime(exif.DateAndTime);
    return f;
}

void TSaveImgManager::AssignBitmap32(const imaging::Bitmap32& Source, const raw::TEXIFData* EXIF)
{
    // The pixels are copied into the raster at once; the shared source and any chosen JPEG are
    // dropped so that no stale form can be used.
    FChosenJpeg.reset();
    FSource.reset();
    FImgEnView = Image24FromBitmap32(Source);
    SetSize(FImgEnView.width, FImgEnView.height);
    if (EXIF)
        SetShootingData(*EXIF);
}

void TSaveImgManager::AssignBitmap32(std::shared_ptr<const imaging::Bitmap32> Source, const raw::TEXIFData* EXIF)
{
    FChosenJpeg.reset();
    FImgEnView.clear();
    // An empty bitmap is not kept, so the size becomes 0 x 0. The 24-bit copy waits until a format
    // or a resize needs it.
    FSource = Source && !Source->isEmpty() ? std::move(Source) : nullptr;
    SetSize(FSource ? FSource->width() : 0, FSource ? FSource->height() : 0);
    if (EXIF)
        SetShootingData(*EXIF);
}

void TSaveImgManager::SetShootingData(const raw::TEXIFData& EXIF)
{
    // The same photograph as last time (the save page assigns it for every preview) keeps the
    // camera's tags already read.
    std::shared_ptr<const CameraExif> camera = FExif.camera;
    // The camera's tags are read again only for the first data or a different source file.
    // Otherwise the pointer is carried over, because FExif is rebuilt wholesale next.
    if (!FHasExif || EXIF.SourceFile != FExifSource)
        camera = ReadCameraExif(EXIF.SourceFile);
    FExif = ExifFieldsFromShootingData(EXIF);
    FExif.camera = std::move(camera);
    FExifSource = EXIF.SourceFile;
    FHasExif = true;
}

void TSaveImgManager::AssignBitmap32(imaging::Bitmap32&& Source, const raw::TEXIFData* EXIF)
{
    AssignBitmap32(std::make_shared<const imaging::Bitmap32>(std::move(Source)), EXIF);
}

void TSaveImgManager::SetSize(int Width, int Height)
{
    // Both sides become 0 when either is non-positive, so a size with only one side set is never
    // kept.
    FWidth = Width > 0 && Height > 0 ? Width : 0;
    FHeight = Width > 0 && Height > 0 ? Height : 0;
}

Image24& TSaveImgManager::WorkingImage24()
{
    // The raster is built from the source, then the source is dropped so only one large copy
    // stays. A chosen JPEG is decoded but kept, since it is still what a JPEG write returns.
    if (FImgEnView.isEmpty() && !IsEmpty()) {
        if (FSource) {
            FImgEnView = Image24FromBitmap32(*FSource);
            FSource.reset();
        } else if (FChosenJpeg) {
            FImgEnView = decodeJpeg(*FChosenJpeg);
        }
    }
    return FImgEnView;
}

void TSaveImgManager::Resample(int NewWidth, int NewHeight, ResampleFilter Filter)
{
    if (IsEmpty() || NewWidth <= 0 || NewHeight <= 0)
        return;
    // An unchanged size returns early, keeping any chosen JPEG and the source untouched.
    if (NewWidth == FWidth && NewHeight == FHeight)
        return;
    Image24& image = WorkingImage24();
    // The raster must be fetched before the JPEG is dropped, since it may come from decoding that
    // JPEG; after resizing, the JPEG no longer matches the picture.
    FChosenJpeg.reset();
    resample(image, NewWidth, NewHeight, Filter);
    SetSize(image.width, image.height);
}

void TSaveImgManager::Resample(float Percent, ResampleFilter Filter)
{
    if (IsEmpty())
        return;
    const float f = Percent / 100.0f;
    // Example: at 25%, a 4002 x 3002 picture gives 1000.5 x 750.5, rounded with halves to even to
    // 1000 x 750.
    Resample(scaledSide(FWidth, f), scaledSide(FHeight, f), Filter);
}

// The pixel dimension tags describe the current size, so the block is built anew on each call.
Bytes TSaveImgManager::ExifApp1() const { return FHasExif ? buildExifApp1(FExif, FWidth, FHeight) : Bytes{}; }

int TSaveImgManager::CalcJPEGQuality(Bytes& Stream, int64_t SizeLimitBytes)
{
    Stream.clear();
    if (IsEmpty())
        return -1;
    // A positive FSearchThreads overrides the core-count default.
    const int threads = FSearchThreads > 0 ? FSearchThreads : defaultSearchThreads();
    JpegSearchResult r = searchJpegQuality(WorkingImage24(), FJpegSmoothing, ExifApp1(), SizeLimitBytes, threads);
    FLastOptSize = r.lastSize;
    if (r.quality < 0) {
        FJpegQuality = 0; // the loop went below 10
        return -1;
    }
    FJpegQuality = r.quality;
    Stream = std::move(r.jpeg);
    return r.quality;
}

int64_t TSaveImgManager::OptimizeJPEG(imaging::Bitmap32* Bitmap32, int Quality, int64_t SizeLimitBytes, int Smooth,
                                      int DecodeEighths)
{
    if (IsEmpty())
        return -1;
    // Results: -1 for an empty picture, -2 for bad arguments (neither a quality nor a limit, or
    // negative smoothing), -3 when no ladder quality fits, otherwise the JPEG's size.
    if ((Quality < 1 && SizeLimitBytes < 1) || Smooth < 0)
        return -2;
    FJpegSmoothing = std::min(Smooth, 100);
    Bytes stream;
    imaging::Bitmap32 decoded;
    if (SizeLimitBytes < 1) {
        // With no limit, the check above guarantees a quality of at least 1 here; values above 100
        // are capped.
        FQuality = FJpegQuality = std::min(Quality, 100);
        const Bytes exif = ExifApp1();
        // Encoding straight from the 32-bit source avoids building the 24-bit raster; encodeJpeg
        // gives the same bytes either way.
        const bool fromSource = FImgEnView.isEmpty() && FSource;
        if (Bitmap32) // decoded while it is encoded
            stream = fromSource
                         ? encodeJpegDecoding(*FSource, FJpegQuality, FJpegSmoothing, exif, decoded, DecodeEighths)
                         : encodeJpegDecoding(WorkingImage24(), FJpegQuality, FJpegSmoothing, exif, decoded, DecodeEighths);
        else
            stream = fromSource ? encodeJpeg(*FSource, FJpegQuality, FJpegSmoothing, exif)
                                : encodeJpeg(WorkingImage24(), FJpegQuality, FJpegSmoothing, exif);
    } else {
        std::optional<PreparedBitmap> prepared;
        // The output bitmap is pre-sized beside the search only for a whole decoding, since a
        // reduced decoding needs a smaller bitmap.
        if (Bitmap32 && DecodeEighths >= 8)
            prepared.emplace(FWidth, FHeight);
        FQuality = CalcJPEGQuality(stream, SizeLimitBytes);
        if (FQuality == -1)
            return -3;
        if (Bitmap32) {
            if (prepared)
                decoded = prepared->Take();
            // The decoding runs after the search, because the fitting encoding is known only at
            // its end.
            decodeJpegToBitmap32(stream.data(), stream.size(), decoded, DecodeEighths);
        }
    }
    // The working image is now the decoding of that JPEG, and the JPEG itself is what a later
    // WriteFile stores. The decoding is made only for the caller's bitmap; a 24-bit raster of
    // it waits until a resize or another format asks for one.
    FSource.reset();
    // From here on the JPEG is the only form held; WorkingImage24 decodes it when a raster is
    // needed.
    FImgEnView.clear();
    FChosenJpeg = std::make_shared<const Bytes>(std::move(stream));
    if (Bitmap32)
        *Bitmap32 = std::move(decoded);
    return int64_t(FChosenJpeg->size());
}

Bytes TSaveImgManager::Encode(IOFileType FileType)
{
    switch (FileType) {
    case IOFileType::ioPNG:
        return encodePng(WorkingImage24());
    case IOFileType::ioBMP:
        return encodeBmp(WorkingImage24());
    case IOFileType::ioTIFF:
        return encodeTiff(WorkingImage24(), FHasExif ? &FExif : nullptr);
    case IOFileType::ioJPEG:
    case IOFileType::ioAny:
        break;
    }
    // A chosen JPEG is returned as it stands, whatever FJpegQuality says; otherwise a quality of 0
    // becomes 1. ioAny falls through to JPEG.
    if (FChosenJpeg)
        return *FChosenJpeg;
    const int quality = std::max(FJpegQuality, 1);
    if (FImgEnView.isEmpty() && FSource)
        return encodeJpeg(*FSource, quality, FJpegSmoothing, ExifApp1());
    return encodeJpeg(WorkingImage24(), quality, FJpegSmoothing, ExifApp1());
}

int64_t TSaveImgManager::GetQptimzedSize(IOFileType FileType)
{
    if (IsEmpty())
        return -1;
    // Any other format is encoded in full just to measure its size.
    if ((FileType == IOFileType::ioJPEG || FileType == IOFileType::ioAny) && FChosenJpeg)
        return int64_t(FChosenJpeg->size());
    return int64_t(Encode(FileType).size());
}

void TSaveImgManager::Clear()
{
    SetSize(0, 0);
    FSource.reset();
    FImgEnView.clear();
    FChosenJpeg.reset();
}

IOFileType TSaveImgManager::ImgFormatToIOFileType(state::TImgFormat ImgFormat)
{
    switch (ImgFormat) {
    case state::ifJPEG:
        return IOFileType::ioJPEG;
    case state::ifPNG:
        return IOFileType::ioPNG;
    case state::ifBMP:
        return IOFileType::ioBMP;
    case state::ifTIFF:
        return IOFileType::ioTIFF;
    }
    return IOFileType::ioAny;
}

QString TSaveImgManager::GetNewFileExtension(const QString& FileName, IOFileType FileType)
{
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? FileName.left(dot) : FileName;
    return stem + extensionOf(FileType);
}

void TSaveImgManager::ToBitmap32(imaging::Bitmap32* OutputBmp32) const
{
    if (!OutputBmp32)
        return;
    // Decoding the chosen JPEG gives the pixels the saved file will have.
    if (FImgEnView.isEmpty() && FChosenJpeg) {
        decodeJpegToBitmap32(FChosenJpeg->data(), FChosenJpeg->size(), *OutputBmp32);
        return;
    }
    if (FImgEnView.isEmpty() && FSource) {
        // The colours as assigned; alpha is not part of the working image.
        OutputBmp32->setSize(FWidth, FHeight);
        // Rows are independent, so they are filled in parallel chunks.
        imaging::parallelChunks(size_t(FHeight), 64, [&](size_t begin, size_t end) {
            for (int y = int(begin); y < int(end); ++y) {
                const uint32_t* src = FSource->scanLine(y);
                uint32_t* dst = OutputBmp32->scanLine(y);
                // OR-ing in the alpha mask makes every pixel opaque, whatever alpha the source
                // held.
                for (int x = 0; x < FWidth; ++x)
                    dst[x] = src[x] | imaging::kAlphaMask;
            }
        });
        return;
    }
    OutputBmp32->setSize(FImgEnView.width, FImgEnView.height);
    imaging::parallelChunks(size_t(FImgEnView.height), 64, [&](size_t begin, size_t end) {
        for (int y = int(begin); y < int(end); ++y) {
            const uint8_t* src = FImgEnView.row(y);
            uint32_t* dst = OutputBmp32->scanLine(y);
            for (int x = 0; x < FImgEnView.width; ++x)
                dst[x] = imaging::makeColor(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
        }
    });
}

bool TSaveImgManager::WriteFile(const QString& FileName, bool ForceRewrite)
{
    if (IsEmpty() || FileName.isEmpty())
        return false;
    // The format comes from the file name through fileTypeFromName, not from the save settings.
    const Bytes data = Encode(fileTypeFromName(FileName));
    // With ForceRewrite false, a taken name becomes a numbered one, so FLastWrittenFile can differ
    // from FileName. A WriteError propagates and leaves FLastWrittenFile unchanged.
    FLastWrittenFile = writeFileSafely(FileName, data, ForceRewrite);
    return true;
}

bool TSaveImgManager::SaveDialog(IOFileType FileType, const QString& FName)
{
    if (IsEmpty() || !FDialog)
        return false;
    const QString filter = dialogFilter(FileType);
    // The filter's last three characters, for example "jpg", or "tif" for all formats.
    const QString defaultSuffix = filter.right(3);
    QString chosen = FDialog->GetSaveFileName(QStringLiteral("Сохранение изображения"), filter, defaultSuffix, FName);
    if (chosen.isEmpty())
        return false;
    // A typed extension that names none of the four formats gets the dialog's default one, so
    // the file's contents always match its name.
    if (fileTypeFromName(chosen) == IOFileType::ioAny)
        chosen += QLatin1Char('.') + defaultSuffix;
    // A name picked in the dialog replaces an existing file.
    return WriteFile(chosen, true);
}

QSize TSaveImgManager::PixelBoxSize(int Width, int Height, int BoxWidth, int BoxHeight, bool BoxPortrait)
{
    if (Width <= 0 || Height <= 0)
        return {};
    // The box is turned to match the picture's orientation: a landscape picture with a portrait
    // box of 1080 x 1920 is fitted into 1920 x 1080.
    if ((Width < Height) != BoxPortrait)
        std::swap(BoxWidth, BoxHeight);
    // A picture already inside the box keeps its size, so pictures are never enlarged; so does any
    // picture when the box has a non-positive side.
    if (BoxWidth <= 0 || BoxHeight <= 0 || (Width <= BoxWidth && Height <= BoxHeight))
        return {Width, Height};
    // The side that meets the box first takes the box's size; the other follows the proportion.
    if (int64_t(Width) * BoxHeight >= int64_t(Height) * BoxWidth)
        return {BoxWidth, std::max(1, int(std::nearbyint(double(Height) * BoxWidth / Width)))};
    // Example: 6000 x 4000 into 1920 x 1080 gives 6000·1080 = 6.48M, less than 4000·1920 = 7.68M.
    // The height therefore takes 1080, and the width becomes 6000·1080/4000 = 1620.
    return {std::max(1, int(std::nearbyint(double(Width) * BoxHeight / Height))), BoxHeight};
}

SaveEncodeResult TSaveImgManager::EncodeWithParams(const state::TSaveParamState& SaveParams,
                                                   const SaveEncodeOptions& Options)
{
    SaveEncodeResult out;
    if (IsEmpty())
        return out;
    const ResampleFilter filter = FilterOf(SaveParams.InterpAlg);
    // An exact size wins over the settings; otherwise a pixel box is used, or else a percentage.
    // Each call resizes the picture as it currently is.
    if (!Options.ExactSize.isEmpty()) {
        Resample(Options.ExactSize.width(), Options.ExactSize.height(), filter);
    } else if (SaveParams.SizeSetPixels) {
        const QSize size = PixelBoxSize(FWidth, FHeight, SaveParams.SizePixels.X, SaveParams.SizePixels.Y,
                                        SaveParams.PortraitOrientation);
        Resample(size.width(), size.height(), filter);
    } else {
        Resample(float(SaveParams.SizePercent), filter);
    }
    imaging::Bitmap32* decoded = Options.Decoded;
    // Eighths 5 to 7 become 8, so only reductions to half size or less take the reduced decoding.
    int eighths = Options.DecodedCover.isEmpty() ? 8 : EighthsToCover(FWidth, FHeight, Options.DecodedCover);
    if (eighths > 4)
        eighths = 8; // less than halved: a whole decoding
    if (SaveParams.ImgFormat != state::ifJPEG) {
        // Non-JPEG formats are measured only when asked, since measuring means a full encode.
        if (Options.MeasureSize)
            out.Size = GetQptimzedSize(ImgFormatToIOFileType(SaveParams.ImgFormat));
        if (decoded)
            ToBitmap32(decoded);
        return out;
    }
    const int smooth = SaveParams.JpegSmooth;
    if (SaveParams.JpegParamsManual) {
        out.Size = OptimizeJPEG(decoded, SaveParams.JpegMnlQuality, 0, smooth, eighths);
    } else {
        out.Size = OptimizeJPEG(decoded, 0, int64_t(SaveParams.JpegLimitSize) * 1024, smooth, eighths);
        // Example: a 300 KB limit missed with quality 10 at 412,000 bytes gives 412000/1024 + 1 =
        // 403 KB, which the quality-10 file fits.
        if (out.Size == -3 && Options.RaiseMissedLimit) {
            // The limit becomes what the lowest quality gives, and the encoding is that one.
            out.RaisedLimitKB = int(LastOptimizedSize() / 1024 + 1);
            out.Size = OptimizeJPEG(decoded, 0, int64_t(out.RaisedLimitKB) * 1024, smooth, eighths);
        } else if (out.Size == -3) {
            out.LimitMissed = true;
            // Without raising, the picture is still encoded at the lowest ladder quality, so a
            // preview exists; LimitMissed tells the caller.
            out.Size = OptimizeJPEG(decoded, kLadderBottom, 0, smooth, eighths);
        }
    }
    if (FQuality != -1)
        out.Quality = FQuality;
    return out;
}

int TSaveImgManager::SaveWithParams(const state::TSaveParamState& SaveParams, const QString& FileName,
                                    const QString& BaseFileName, bool DlgAllFormats)
{
    if (IsEmpty())
        return kResultNothingWritten;
    // A missed limit stops the save before anything is written.
    if (EncodeWithParams(SaveParams).LimitMissed)
        return kResultSizeLimitMissed;
    const IOFileType fileType = DlgAllFormats ? IOFileType::ioAny : ImgFormatToIOFileType(SaveParams.ImgFormat);
    // A given name never overwrites: it is numbered if taken. Without a name the dialog asks, and
    // its choice replaces an existing file.
    const bool written = !FileName.isEmpty() ? WriteFile(FileName, false) : SaveDialog(fileType, BaseFileName);
    return written ? kResultWritten : kResultNothingWritten;
}

} // namespace dravik::output
