#include "raw/TPyLibraw.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>
#include <exception>
#include <new>

#include <libraw/libraw.h>

#include <QFileInfo>

#include "imaging/ImageAdjustments.h"
#include "imaging/JpegDecode.h"
#include "imaging/RotateBitmap32.h"
#include "raw/LibRawOpen.h"
#include "raw/LibRawParams.h"
#include "raw/RawDataCheck.h"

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

// LibRaw's per-handle decoder state, reached through a pointer to its protected member.
struct LibRawThreadState : LibRaw {
    static LibRaw_TLS* Of(LibRaw& libraw) { return libraw.*(&LibRawThreadState::tls); }
};

LibRawPtr initLibRaw(uint32_t flags)
{
    LibRawPtr data(libraw_init(flags));
    if (data) {
        // The decoders' buffers start as zeros: LibRaw leaves them as allocated, and its
        // Panasonic decoder reads two bytes past what it filled, so a picture would otherwise
        // carry whatever the heap held.
        if (LibRaw_TLS* state = LibRawThreadState::Of(*static_cast<LibRaw*>(data->parent_class))) {
            std::memset(static_cast<void*>(state), 0, sizeof *state);
            state->init();
        }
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

// Round half to even, as the thumbnail box arithmetic wants.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

} // namespace

QString PartialPictureMessage()
{
    return QStringLiteral("Файл повреждён; часть изображения отсутствует");
}

QString MissingPictureMessage()
{
    return QStringLiteral("Файл повреждён: в нём нет данных изображения");
}

struct TPyLibraw::Handle {
    // What LibRaw reads the file through; declared first, so it outlives the handle that uses it.
    std::unique_ptr<CheckedFileStream> stream;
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
    FData->stream = OpenCheckedFileStream(FileName);
    if (!FData->stream) {
        SetLibRawFailure(QStringLiteral("Cannot open file: ") + FileName, LIBRAW_IO_ERROR);
        return false;
    }
    CheckedFileStream& stream = *FData->stream;
    const int openResult = static_cast<LibRaw*>(data->parent_class)->open_datastream(&stream);
    if (openResult != LIBRAW_SUCCESS) {
        SetLibRawFailure(QStringLiteral("Cannot open file: ") + FileName, openResult);
        return false;
    }

    // The data LibRaw is about to read are checked against the file first: a header whose frame
    // has no data behind it is refused, a frame only partly there is developed and reported.
    const RawDataFinding before = Thumbnail ? CheckThumbnailData(*data, stream.size())
                                            : CheckPictureData(*data, FileName, stream.size());
    if (before.Verdict == RawDataVerdict::Missing) {
        SetLibRawFailure(QStringLiteral("Cannot unpack the image"), LIBRAW_DATA_ERROR);
        FLibRawDetail = QStringLiteral("the file is damaged: ") + before.Reason;
        FRawDataState = TRawDataState::rdsMissing;
        return false;
    }

    int unpackResult = LIBRAW_SUCCESS;
    stream.ResetMissing();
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
    if (before.Verdict == RawDataVerdict::Partial
        || CheckUnpackedData(*data, stream.MissingBytes()).Verdict != RawDataVerdict::Whole)
        FRawDataState = TRawDataState::rdsPartial;

    RAWParametersReadFromFile(&FBaseRAWParameters);
    // Developing without our parameters keeps the file's orientation.
    data->params.user_flip = data->sizes.flip;
    const bool halfSize = FRAWParameters.HalfSize;
    FRAWParameters = FBaseRAWParameters;
    FRAWParameters.HalfSize = halfSize;

    FFileName = FileName;
    ReadEXIFData(*data, FEXIFData);
    FEXIFData.SourceFile = FileName;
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

bool TPyLibraw::ReadRawSizes(const QString& FileName, TRawSizes& Sizes)
{
    if (!FileProblem(FileName).isEmpty())
        return false;
    LibRawPtr probe = initLibRaw(0);
    if (!probe || OpenLibRawFile(probe.get(), FileName) != LIBRAW_SUCCESS)
        return false;
    const libraw_image_sizes_t& s = probe->sizes;
    Sizes = {s.raw_width, s.raw_height, s.width, s.height, s.flip};
    return true;
}

} // namespace dravik::raw
