#include "raw/TPyLibraw.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>
#include <exception>
#include <new>

#include <libraw/libraw.h>

#include <QFileInfo>
#include <QtEndian>

#include "imaging/ImageAdjustments.h"
#include "imaging/JpegDecode.h"
#include "imaging/RotateBitmap32.h"
#include "raw/LibRawOpen.h"
#include "raw/LibRawParams.h"

namespace dravik::raw {

std::atomic<bool> CancelRAWProcessing{false};

using imaging::Bitmap32;

namespace {

// Files claiming more sensor pixels than this are refused before anything is allocated for them.
constexpr uint64_t kMaxRawPixels = uint64_t(400) * 1000 * 1000;
// Bitmap thumbnails larger than this are refused rather than converted.
constexpr uint64_t kMaxThumbnailPixels = 120'000'000;

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};
using ProcessedImagePtr = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

struct LibRawDeleter {
    void operator()(libraw_data_t* data) const { libraw_close(data); }
};
using LibRawPtr = std::unique_ptr<libraw_data_t, LibRawDeleter>;

LibRawPtr initLibRaw(uint32_t flags)
{
    LibRawPtr data(libraw_init(flags));
    if (data) {
        // LibRaw's own error output (to stderr) is suppressed; failures come back as codes.
        libraw_set_dataerror_handler(data.get(), nullptr, nullptr);
        libraw_set_memerror_handler(data.get(), nullptr, nullptr);
        data->params.max_raw_memory_mb = TPyLibraw::kMaxRawMemoryMb;
    }
    return data;
}

// LibRaw's own allocations go back through its memory manager, which otherwise frees what it
// still tracks once more when the handle is closed. Its free() is not public: a member pointer
// named through a derived class reaches it.
struct LibRawMemory : LibRaw {
    static void Free(LibRaw& libraw, void* p) { (libraw.*(&LibRawMemory::free))(p); }
};

// Frees the unpacked raw data of a developed handle (everything that aliases it is forgotten too);
// LibRaw's developed 16-bit picture and the file's metadata stay.
void releaseRawData(libraw_data_t& data)
{
    libraw_rawdata_t& raw = data.rawdata;
    if (raw.raw_alloc)
        LibRawMemory::Free(*static_cast<LibRaw*>(data.parent_class), raw.raw_alloc);
    raw.raw_alloc = nullptr;
    raw.raw_image = nullptr;
    raw.color4_image = nullptr;
    raw.color3_image = nullptr;
    raw.float_image = nullptr;
    raw.float3_image = nullptr;
    raw.float4_image = nullptr;
}

// Pixel conversion of 8-bit samples, Colors per pixel, rows without padding, into opaque ARGB.
// Three colours are read as red, green, blue; any other count reads one byte as grey.
void ImageDataToBitmap32(const uint8_t* data, int width, int height, int colors, Bitmap32& target)
{
    target.setSize(width, height);
    const size_t n = target.pixelCount();
    uint32_t* out = target.bits();
    if (colors == 3) {
        for (size_t i = 0; i < n; ++i, data += 3)
            out[i] = imaging::makeColor(data[0], data[1], data[2]);
    } else {
        const size_t step = size_t(std::max(colors, 1));
        for (size_t i = 0; i < n; ++i, data += step)
            out[i] = imaging::makeColor(data[0], data[0], data[0]);
    }
}

// Whether the picture data of a TIFF-based RAW file (DNG, CR2, NEF, ARW, ...) run past the end of
// the file: a file cut short whose directories survived. Looks at the full-size images (new
// subfile type 0) of the main directory chain and of their sub-directories. False for files that
// are not TIFF-based, and whenever the directories themselves cannot be followed.
bool pictureDataCutShort(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    auto readAt = [&](qint64 pos, void* out, qint64 n) { return pos >= 0 && pos + n <= size && file.seek(pos) && file.read(static_cast<char*>(out), n) == n; };
    uint8_t header[8];
    if (!readAt(0, header, 8))
        return false;
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!(little || (header[0] == 'M' && header[1] == 'M')))
        return false;
    auto u16 = [&](const uint8_t* p) { return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p); };
    auto u32 = [&](const uint8_t* p) { return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p); };
    if (u16(header + 2) != 42)
        return false;

    // The values of one entry (SHORT or LONG), at most `limit` of them.
    auto values = [&](const uint8_t* entry, size_t limit) {
        std::vector<quint32> out;
        const quint16 type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        const int width = type == 3 ? 2 : type == 4 || type == 13 ? 4 : 0;
        if (width == 0 || count == 0 || count > limit)
            return out;
        std::vector<uint8_t> raw(size_t(count) * width);
        if (raw.size() <= 4)
            std::memcpy(raw.data(), entry + 8, raw.size());
        else if (!readAt(u32(entry + 8), raw.data(), qint64(raw.size())))
            return out;
        for (quint32 i = 0; i < count; ++i)
            out.push_back(width == 2 ? u16(raw.data() + 2 * i) : u32(raw.data() + 4 * i));
        return out;
    };

    constexpr size_t kMaxParts = 1 << 20;
    std::vector<quint32> pending {u32(header + 4)};
    std::set<quint32> seen;
    while (!pending.empty() && seen.size() < 64) {
        const quint32 at = pending.back();
        pending.pop_back();
        if (at == 0 || !seen.insert(at).second)
            continue;
        uint8_t countBytes[2];
        if (!readAt(at, countBytes, 2))
            continue;
        const int entries = u16(countBytes);
        std::vector<uint8_t> table(size_t(entries) * 12 + 4);
        if (!readAt(qint64(at) + 2, table.data(), qint64(table.size())))
            continue;
        quint32 subfileType = 0;
        std::vector<quint32> offsets, counts;
        for (int e = 0; e < entries; ++e) {
            const uint8_t* entry = table.data() + size_t(e) * 12;
            switch (u16(entry)) {
            case 254: // NewSubfileType
                if (auto v = values(entry, 1); !v.empty())
                    subfileType = v[0];
                break;
            case 273: // StripOffsets
            case 324: // TileOffsets
                offsets = values(entry, kMaxParts);
                break;
            case 279: // StripByteCounts
            case 325: // TileByteCounts
                counts = values(entry, kMaxParts);
                break;
            case 330: // SubIFDs
                for (quint32 sub : values(entry, 64))
                    pending.push_back(sub);
                break;
            default:
                break;
            }
        }
        if (subfileType == 0 && offsets.size() == counts.size()) {
            for (size_t i = 0; i < offsets.size(); ++i) {
                if (qint64(offsets[i]) + qint64(counts[i]) > size)
                    return true;
            }
        }
        pending.push_back(u32(table.data() + size_t(entries) * 12)); // the next directory
    }
    return false;
}

// Round half to even, as the thumbnail box arithmetic wants.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

} // namespace

QString PartialPictureMessage()
{
    return QStringLiteral("Файл повреждён; часть изображения отсутствует");
}

struct TPyLibraw::Handle {
    LibRawPtr data;
};

TPyLibraw::TPyLibraw(uint32_t Flags) : FFlags(Flags) {}

TPyLibraw::~TPyLibraw() { CloseRAW(); }

bool TPyLibraw::HasHandle() const { return FData && FData->data; }

bool TPyLibraw::NewHandle()
{
    auto handle = std::make_unique<Handle>();
    handle->data = initLibRaw(FFlags);
    if (!handle->data)
        return false;
    FData = std::move(handle);
    return true;
}

void TPyLibraw::CloseRAW()
{
    FData.reset();
    FFileName.clear();
}

void TPyLibraw::SetLibRawFailure(const QString& Text, int Code)
{
    FStringResult = Text;
    FLibRawResult = Code;
    FLibRawDetail.clear();
}

QString TPyLibraw::LastLibRawErrorText() const
{
    if (!FLibRawDetail.isEmpty())
        return FLibRawDetail;
    return FLibRawResult == 0 ? QString() : QString::fromLatin1(libraw_strerror(FLibRawResult));
}

bool TPyLibraw::OpenRAWFile(const QString& FileName, bool Thumbnail)
{
    CloseRAW();
    FLibRawResult = 0;
    FLibRawDetail.clear();
    FRawDataState = TRawDataState::rdsComplete;
    FRawReleased = false;
    if (!NewHandle()) {
        SetLibRawFailure(QStringLiteral("Cannot initialise LibRaw"), LIBRAW_UNSUFFICIENT_MEMORY);
        return false;
    }
    libraw_data_t* data = FData->data.get();
    if (Thumbnail)
        data->params.half_size = 1;

    // Only readable regular files with something in them: a folder, a pipe or a device is no RAW
    // file and must not block the reader, and each refusal says why.
    if (const QString problem = FileProblem(FileName); !problem.isEmpty()) {
        SetLibRawFailure(QStringLiteral("Cannot open file: ") + FileName, LIBRAW_IO_ERROR);
        FLibRawDetail = problem;
        return false;
    }
    const int openResult = OpenLibRawFile(data, FileName);
    if (openResult != LIBRAW_SUCCESS) {
        SetLibRawFailure(QStringLiteral("Cannot open file: ") + FileName, openResult);
        return false;
    }

    int unpackResult = LIBRAW_SUCCESS;
    if (Thumbnail) {
        unpackResult = libraw_unpack_thumb(data);
    } else if (uint64_t(data->sizes.raw_width) * data->sizes.raw_height > kMaxRawPixels) {
        unpackResult = LIBRAW_TOO_BIG;
    } else {
        unpackResult = libraw_unpack(data);
    }
    if (unpackResult != LIBRAW_SUCCESS) {
        SetLibRawFailure(QStringLiteral("Cannot unpack the image"), unpackResult);
        return false;
    }
    if (!Thumbnail && pictureDataCutShort(FileName))
        FRawDataState = TRawDataState::rdsPartial;

    RAWParametersReadFromFile(&FBaseRAWParameters);
    // Developing without our parameters keeps the file's orientation.
    data->params.user_flip = data->sizes.flip;
    const bool halfSize = FRAWParameters.HalfSize;
    FRAWParameters = FBaseRAWParameters;
    FRAWParameters.HalfSize = halfSize;

    FFileName = FileName;
    ReadEXIFData(*data, FEXIFData);
    return true;
}

void TPyLibraw::RAWParametersApply(const TRAWParameters* Src, bool ForceFullSize)
{
    if (!HasHandle() && !NewHandle())
        return;
    WriteRAWParameters(FData->data->params, Src ? *Src : FRAWParameters, ForceFullSize,
                       FBaseRAWParameters.BlackLevel);
}

bool TPyLibraw::RAWParametersReadFromFile(TRAWParameters* Dst)
{
    if (!HasHandle())
        return false;
    ReadRAWParameters(*FData->data, Dst ? *Dst : FBaseRAWParameters);
    return true;
}

int TPyLibraw::LibrawProgressCallback(void* Data, int Stage, int Iteration, int Expected)
{
    auto* self = static_cast<TPyLibraw*>(Data);
    if (self && self->FProgress)
        self->FProgress(TProgressEvent::Stage, 1 + std::bit_width(unsigned(Stage)));
    // Cancelling is honoured whether or not anyone watches the progress.
    return self && self->StopRequested() ? 1 : CancelRAWProcessing.load(std::memory_order_relaxed) ? 1 : 0;
}

// Develops the open file into LibRaw's 16-bit picture; the callers copy it out and free it.
bool TPyLibraw::DevelopHandle(bool ApplyParams)
{
    if (!HasHandle()) {
        FStringResult = QStringLiteral("Data for the development is nil");
        return false;
    }
    libraw_data_t* data = FData->data.get();
    FLibRawResult = 0;
    FLibRawDetail.clear();
    if (FRawReleased) {
        FStringResult = QStringLiteral("The raw data were released after the last development; open the file again");
        return false;
    }

    // Started and Finished always come in pairs, however the development ends.
    struct ProgressBracket {
        const TProgressCallback& cb;
        explicit ProgressBracket(const TProgressCallback& c) : cb(c)
        {
            if (cb)
                cb(TProgressEvent::Started, 0);
        }
        ~ProgressBracket()
        {
            if (cb)
                cb(TProgressEvent::Finished, 0);
        }
    } bracket(FProgress);

    if (ApplyParams)
        RAWParametersApply(nullptr, false);

    libraw_set_progress_handler(
        data, [](void* d, LibRaw_progress stage, int it, int ex) { return LibrawProgressCallback(d, int(stage), it, ex); },
        this);
    libraw_set_dataerror_handler(data, nullptr, nullptr);
    libraw_set_memerror_handler(data, nullptr, nullptr);

    int result = libraw_dcraw_process(data);
    if (StopRequested())
        return false;
    if (result == LIBRAW_OUT_OF_ORDER_CALL) {
        // The handle lost its unpacked data: unpack again and develop once more.
        result = libraw_unpack(data);
        if (result == LIBRAW_SUCCESS) {
            if (ApplyParams)
                RAWParametersApply(nullptr, false);
            result = libraw_dcraw_process(data);
            if (StopRequested())
                return false;
        }
    }
    if (result != LIBRAW_SUCCESS) {
        SetLibRawFailure(QStringLiteral("Cannot develop the image: ") + QString::fromLatin1(libraw_strerror(result)),
                         result);
        return false;
    }
    if (FDevelopOnce) {
        releaseRawData(*data);
        FRawReleased = true;
    }
    return true;
}

bool TPyLibraw::ProcessedImageToBitmap32(Bitmap32* Bitmap32, bool ApplyParams)
{
    if (!Bitmap32) {
        FStringResult = QStringLiteral("Output bitmap for ImageDataToBitmap32 is empty or nil");
        return false;
    }
    if (!DevelopHandle(ApplyParams))
        return false;
    libraw_data_t* data = FData->data.get();

    // LibRaw's 8-bit conversion (what dcraw_make_mem_image does) is written straight into the
    // bitmap's rows, then widened to ARGB in place; LibRaw's 16-bit picture is freed at once.
    // No third copy of the picture is ever held.
    auto* libraw = static_cast<LibRaw*>(data->parent_class);
    int width = 0, height = 0, colors = 0, bps = 0;
    libraw->get_mem_image_format(&width, &height, &colors, &bps);
    if (bps != 8 || (colors != 1 && colors != 3) || width < 0 || height < 0) {
        FStringResult = QStringLiteral("Cannot develop the image: unexpected image format from LibRaw");
        return false;
    }
    Bitmap32->clear();
    if (width == 0 || height == 0) {
        FStringResult = QStringLiteral("Output bitmap for ImageDataToBitmap32 is empty or nil");
        return true;
    }
    Bitmap32->setSize(width, height);
    const int copied = libraw->copy_mem_image(Bitmap32->bits(), width * 4, 0);
    libraw_free_image(data);
    if (copied != LIBRAW_SUCCESS) {
        Bitmap32->clear();
        SetLibRawFailure(QStringLiteral("Cannot develop the image: ") + QString::fromLatin1(libraw_strerror(copied)),
                         copied);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* row = Bitmap32->scanLine(y);
        const uint8_t* packed = reinterpret_cast<const uint8_t*>(row);
        // Right to left: pixel x is read from byte colors*x before anything at or below it is written.
        if (colors == 3) {
            for (int x = width - 1; x >= 0; --x) {
                const uint8_t* p = packed + 3 * size_t(x);
                row[x] = imaging::makeColor(p[0], p[1], p[2]);
            }
        } else {
            for (int x = width - 1; x >= 0; --x)
                row[x] = imaging::makeColor(packed[x], packed[x], packed[x]);
        }
    }
    return true;
}

bool TPyLibraw::DevelopToRGB(std::vector<uint8_t>& Rgb, size_t Offset, int& Width, int& Height)
{
    try {
        if (!DevelopHandle(true))
            return false;
        libraw_data_t* data = FData->data.get();
        auto* libraw = static_cast<LibRaw*>(data->parent_class);
        int colors = 0, bps = 0;
        libraw->get_mem_image_format(&Width, &Height, &colors, &bps);
        if (bps != 8 || (colors != 1 && colors != 3) || Width <= 0 || Height <= 0) {
            libraw_free_image(data);
            FStringResult = QStringLiteral("Cannot develop the image: unexpected image format from LibRaw");
            return false;
        }
        const size_t pixels = size_t(Width) * size_t(Height);
        Rgb.resize(Offset + pixels * 3);
        uint8_t* out = Rgb.data() + Offset;
        const int copied = libraw->copy_mem_image(out, Width * colors, 0);
        libraw_free_image(data);
        if (copied != LIBRAW_SUCCESS) {
            SetLibRawFailure(QStringLiteral("Cannot develop the image: ") + QString::fromLatin1(libraw_strerror(copied)),
                             copied);
            return false;
        }
        if (colors == 1) // grey to RGB, from the end so nothing unread is written over
            for (size_t i = pixels; i-- > 0;)
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = out[i];
        return true;
    } catch (const std::bad_alloc&) {
        FStringResult = QStringLiteral("DevelopToRGB: out of memory");
        return false;
    }
}

bool TPyLibraw::LoadImageToBitmap32(Bitmap32* Bitmap32, bool ApplyParams)
{
    if (!HasHandle() || !Bitmap32)
        return false;
    try {
        return ProcessedImageToBitmap32(Bitmap32, ApplyParams);
    } catch (const std::bad_alloc&) {
        FStringResult = QStringLiteral("LoadImageToBitmap32: out of memory");
        return false;
    }
}

bool TPyLibraw::UpdateProcessedImage(Bitmap32* Bitmap32, int W, int H)
{
    if (!HasHandle())
        return false;
    try {
        const bool developed = ProcessedImageToBitmap32(Bitmap32, true);
        if (developed && Bitmap32 && (W != 0 || H != 0))
            imaging::ResizeBitmap32(Bitmap32, W, H, true);
        return developed;
    } catch (const std::exception& e) {
        FStringResult = QStringLiteral("UpdateProcessedImage: ") + QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool TPyLibraw::LoadThumbnailToIEBitmap(Bitmap32* Target, const QString& FileName, int W, int H)
{
    if (!Target)
        return false;
    if (!OpenRAWFile(FileName, true))
        return false;
    try {
        const libraw_thumbnail_t& thumb = FData->data->thumbnail;
        if (!thumb.thumb || thumb.tlength == 0) {
            FStringResult = QStringLiteral("The file has no thumbnail");
            return false;
        }
        Bitmap32 picture;
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
            QString error;
            bool damaged = false;
            if (!imaging::DecodeJpegScaled(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.tlength,
                                           W > 0 && H > 0 ? W : 0, W > 0 && H > 0 ? H : 0, picture, error,
                                           &damaged)) {
                FStringResult = error;
                return false;
            }
            if (damaged)
                FRawDataState = TRawDataState::rdsPartial;
        } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP) {
            const int colors = thumb.tcolors == 1 ? 1 : 3;
            if (thumb.twidth == 0 || thumb.theight == 0 || uint64_t(thumb.twidth) * thumb.theight > kMaxThumbnailPixels ||
                uint64_t(thumb.twidth) * thumb.theight * colors > thumb.tlength) {
                FStringResult = QStringLiteral("The thumbnail's size does not match its data");
                return false;
            }
            ImageDataToBitmap32(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.twidth, thumb.theight, colors,
                                picture);
            if (W > 0 && H > 0) {
                const float s = std::min(float(W) / float(picture.width()), float(H) / float(picture.height()));
                const int w = std::max(1, roundHalfEven(double(float(picture.width()) * s)));
                const int h = std::max(1, roundHalfEven(double(float(picture.height()) * s)));
                imaging::ResizeBitmap32(&picture, w, h, false);
            }
        } else {
            FStringResult = QStringLiteral("Unsupported thumbnail format %1").arg(int(thumb.tformat));
            return false;
        }
        imaging::RotateBitmap32(picture, int(FBaseRAWParameters.Flip));
        *Target = std::move(picture);
        return true;
    } catch (const std::exception& e) {
        FStringResult = QStringLiteral("LoadThumbnailToIEBitmap: ") + QString::fromLocal8Bit(e.what());
        return false;
    }
}

void TPyLibraw::Rotate(int Steps)
{
    if (Steps == 0)
        return;
    const int64_t turned = (int64_t(FRAWParameters.Flip) + Steps) % 4;
    FRAWParameters.Flip = TImageFlip((turned + 4) % 4);
}

bool TPyLibraw::RawSizes(TRawSizes& Sizes) const
{
    if (!HasHandle())
        return false;
    const libraw_image_sizes_t& s = FData->data->sizes;
    Sizes = {s.raw_width, s.raw_height, s.width, s.height, s.flip};
    return true;
}

bool TPyLibraw::DevelopedSize(bool HalfSize, int& Width, int& Height) const
{
    if (!HasHandle() || FFileName.isEmpty())
        return false;
    // LibRaw works the output size out only on a handle that is not developed afterwards.
    LibRawPtr probe = initLibRaw(FFlags);
    if (!probe)
        return false;
    probe->params.half_size = HalfSize ? 1 : 0;
    if (OpenLibRawFile(probe.get(), FFileName) != LIBRAW_SUCCESS)
        return false;
    probe->params.user_flip = FData->data->params.user_flip;
    if (libraw_adjust_sizes_info_only(probe.get()) != LIBRAW_SUCCESS)
        return false;
    Width = probe->sizes.iwidth;
    Height = probe->sizes.iheight;
    return true;
}

} // namespace dravik::raw
