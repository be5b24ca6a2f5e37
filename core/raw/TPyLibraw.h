#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include <QString>

#include "imaging/Bitmap32.h"
#include "raw/TEXIFData.h"
#include "raw/TRAWParameters.h"

namespace dravik::raw {

// Set once when the main window closes; stops any development in progress on any thread.
extern std::atomic<bool> CancelRAWProcessing;

// Progress of one development. Started and Finished bracket it (show and hide a progress bar);
// Stage reports LibRaw's processing stage as a bar position (1 plus the bit count of the stage
// code, so 1..~22 on a 0..20 bar). Called on the thread that develops: a decoder on a worker
// thread must hand the report to the UI thread itself; the decoder never touches widgets.
enum class TProgressEvent { Started, Stage, Finished };
using TProgressCallback = std::function<void(TProgressEvent Event, int Position)>;

// Sizes of an opened file, for diagnostics and the command line.
struct TRawSizes {
    int RawWidth = 0;
    int RawHeight = 0;
    int Width = 0; // visible area, before any turn
    int Height = 0;
    int Flip = 0;  // LibRaw orientation code of the file
};

// Whether the picture of the open file is whole. A file cut short can still open and develop
// (LibRaw's JPEG tiles treat the end of the data as a warning): the missing part comes out grey.
// rdsMissing is left by an open that failed because the file declares a picture it holds
// (almost) no data for: a header without its picture.
enum class TRawDataState { rdsComplete, rdsPartial, rdsMissing };

// What the user is told about a partial development, in the interface's language.
QString PartialPictureMessage();
// What the user is told about a file refused as rdsMissing, in the interface's language.
QString MissingPictureMessage();

// The only gateway to LibRaw: one decoder owns one LibRaw handle. Never shared between threads.
// Failures return false and leave an English diagnostic in LastResultStr().
class TPyLibraw {
public:
    explicit TPyLibraw(uint32_t Flags = 0);
    ~TPyLibraw();
    TPyLibraw(const TPyLibraw&) = delete;
    TPyLibraw& operator=(const TPyLibraw&) = delete;

    // Opens and unpacks FileName (UTF-8 on disk; any script); with Thumbnail only the embedded
    // thumbnail is unpacked. Always replaces the previous handle, even when opening fails.
    bool OpenRAWFile(const QString& FileName, bool Thumbnail);
    void CloseRAW();

    // Writes Src (or RAWParameters() when null) into LibRaw; creates a handle when there is none.
    void RAWParametersApply(const TRAWParameters* Src, bool ForceFullSize);
    // Reads LibRaw's parameters and the file's colour data into Dst (or BaseRAWParameters()).
    bool RAWParametersReadFromFile(TRAWParameters* Dst = nullptr);

    // Develops into Bitmap32 (ARGB, alpha 255); with ApplyParams RAWParameters() are written first.
    bool LoadImageToBitmap32(imaging::Bitmap32* Bitmap32, bool ApplyParams);
    // Develops with RAWParameters() and writes LibRaw's 8-bit picture as RGB, 3 bytes a pixel,
    // rows without padding, into Rgb from Offset on (the bytes before are kept). No bitmap in
    // between: for output that needs no corrections, at the lowest memory peak.
    bool DevelopToRGB(std::vector<uint8_t>& Rgb, size_t Offset, int& Width, int& Height);
    // Develops with RAWParameters() and, when W or H is not 0, fits the result into W x H.
    bool UpdateProcessedImage(imaging::Bitmap32* Bitmap32, int W, int H);
    // Opens FileName for its embedded thumbnail and puts it, upright and opaque, into Target.
    // With W and H above 0 the thumbnail is reduced toward the W x H box. The name is kept from
    // the thumbnail grid's image type; the grid's image here is an opaque Bitmap32.
    bool LoadThumbnailToIEBitmap(imaging::Bitmap32* Target, const QString& FileName, int W, int H);
    // Turns RAWParameters().Flip by Steps quarter turns (positive clockwise).
    void Rotate(int Steps);

    const QString& PathCurrentFile() const { return FFileName; }
    TRAWParameters* BaseRAWParameters() { return &FBaseRAWParameters; }
    TRAWParameters* RAWParameters() { return &FRAWParameters; }
    TEXIFData* EXIFData() { return &FEXIFData; }
    const QString& LastResultStr() const { return FStringResult; }
    // After a successful open: rdsPartial when the file's picture data (or, for a thumbnail
    // open, the thumbnail's data) end before the picture does, or LibRaw met errors in them.
    // After a failed open: rdsMissing when the data are not there at all.
    TRawDataState RawDataState() const { return FRawDataState; }

    // LibRaw's code and reason of the last failure of an open or a development (0 and empty
    // after a success).
    int LastLibRawResult() const { return FLibRawResult; }
    QString LastLibRawErrorText() const;

    void SetProgressCallback(TProgressCallback Callback) { FProgress = std::move(Callback); }
    // A per-job stop: once requested, the development in progress ends early and fails silently,
    // as it does for CancelRAWProcessing (LibRaw then drops the file: open it again before the
    // next development). Set it before each development.
    void SetStopToken(std::stop_token Token) { FStop = std::move(Token); }
    bool StopRequested() const { return CancelRAWProcessing.load(std::memory_order_relaxed) || FStop.stop_requested(); }

    // With Once set, each development is the last of the open file: LibRaw's raw data are freed
    // as soon as the picture is developed, before it is copied out, which lowers the memory peak
    // by the size of the raw data. Developing the file again then fails until it is opened anew.
    void SetDevelopOnce(bool Once) { FDevelopOnce = Once; }

    bool HasHandle() const;
    // Sizes of the opened file; false without a handle.
    bool RawSizes(TRawSizes& Sizes) const;
    // Size of the image that developing PathCurrentFile() gives with the current orientation,
    // worked out without developing; false when it cannot be worked out.
    bool DevelopedSize(bool HalfSize, int& Width, int& Height) const;

    // Sizes of FileName read from its header alone, without unpacking anything: what a development
    // of it will have to hold, known before it starts. False when LibRaw cannot open the file.
    static bool ReadRawSizes(const QString& FileName, TRawSizes& Sizes);

    // Upper bound on LibRaw's raw buffer, set on every handle before unpacking.
    static constexpr unsigned kMaxRawMemoryMb = 2048;

private:
    struct Handle;

    bool ProcessedImageToBitmap32(imaging::Bitmap32* Bitmap32, bool ApplyParams);
    bool DevelopHandle(bool ApplyParams);
    bool NewHandle();
    void SetLibRawFailure(const QString& Text, int Code);
    static int LibrawProgressCallback(void* Data, int Stage, int Iteration, int Expected);

    std::unique_ptr<Handle> FData;
    QString FFileName;
    uint32_t FFlags = 0;
    TRAWParameters FBaseRAWParameters;
    TRAWParameters FRAWParameters;
    TEXIFData FEXIFData;
    QString FStringResult;
    int FLibRawResult = 0;
    QString FLibRawDetail; // our own reason where LibRaw was not asked
    TRawDataState FRawDataState = TRawDataState::rdsComplete;
    TProgressCallback FProgress;
    std::stop_token FStop;
    bool FDevelopOnce = false;
    bool FRawReleased = false; // the raw data of the open file are gone (FDevelopOnce)
};

} // namespace dravik::raw
