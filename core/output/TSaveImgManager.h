#pragma once

#include <cstdint>
#include <memory>

#include <QSize>
#include <QString>

#include "imaging/Bitmap32.h"
#include "output/ExifFields.h"
#include "output/IOFileType.h"
#include "output/ISaveFileDialog.h"
#include "output/Image24.h"
#include "output/ImageCodecs.h"
#include "output/Resample.h"
#include "raw/TEXIFData.h"
#include "state/ParamStateTypes.h"

namespace dravik::state {
struct TSaveParamState;
}

namespace dravik::output {

// Resampling filter of a TInterpAlg value: iaLinear linear, anything else bicubic.
ResampleFilter FilterOf(state::TInterpAlg alg);
// The writer's EXIF fields for the shooting data; values the camera did not record
// (0 or empty) are left out. The camera's own tags are not read here (see ReadCameraExif).
ExifFields ExifFieldsFromShootingData(const raw::TEXIFData& exif);

// What a save asks of the encoding beyond its settings.
struct SaveEncodeOptions {
    // The exact size to resize to, instead of the settings' rule (the save page's pixel edits);
    // empty: the settings decide.
    QSize ExactSize;
    // A size limit that even the lowest quality misses becomes what that quality gives (in KB,
    // rounded up) instead of being reported: the first preview of a photograph.
    bool RaiseMissedLimit = false;
    // Receives the result as it will be written, decoded (null: not wanted).
    imaging::Bitmap32* Decoded = nullptr;
    // When not empty and the result is a JPEG at least twice as large as this box, Decoded is
    // reduced in the decoding to the fewest eighths of each side that still cover the box: a
    // picture for the screen at a fraction of a whole decoding's cost.
    QSize DecodedCover;
    // Measure the file's size in a format other than JPEG (encoding it once); a JPEG's is known.
    bool MeasureSize = false;
};

// What the encoding of a save gave.
struct SaveEncodeResult {
    int64_t Size = -1;     // bytes of the file in the settings' format; -1 when not known
    int Quality = -1;      // JPEG quality of the encoding, -1 for none
    int RaisedLimitKB = 0; // the raised size limit, 0 when not raised
    bool LimitMissed = false; // the limit was missed: the encoding is the lowest quality's
};

// The image writer: turns a finished photograph into a JPEG, PNG, BMP or TIFF file.
// One instance per thread; instances share nothing but a bitmap given to the sharing
// AssignBitmap32, which they only read. File-system failures are raised as
// WriteError (output/SafeFileWriter.h), encoder failures as CodecError.
class TSaveImgManager {
public:
    // Result codes of SaveWithParams.
    static constexpr int kResultWritten = 0;
    static constexpr int kResultSizeLimitMissed = -3;
    static constexpr int kResultNothingWritten = -254;
    // Quality of the working image before any OptimizeJPEG.
    static constexpr int kDefaultJpegQuality = 80;

    TSaveImgManager() = default;

    // Replaces the working image by Source's colours (alpha dropped). With EXIF the shooting
    // data, and the camera's own tags read from its SourceFile, become the image's EXIF fields;
    // without, the fields stay as they were.
    void AssignBitmap32(const imaging::Bitmap32& Source, const raw::TEXIFData* EXIF);
    // The same, sharing Source instead of copying it: a JPEG is then encoded straight from its
    // 32-bit pixels, and a 24-bit copy is made only when a resize or another format needs one.
    // Source must not change while the writer holds it.
    void AssignBitmap32(std::shared_ptr<const imaging::Bitmap32> Source, const raw::TEXIFData* EXIF);
    // The same, taking Source over: for a caller that needs the picture no more, no copy is made
    // and the memory goes as soon as the output no longer needs it. Source is left empty.
    void AssignBitmap32(imaging::Bitmap32&& Source, const raw::TEXIFData* EXIF);
    // Resizes to exactly NewWidth x NewHeight; nothing when empty.
    void Resample(int NewWidth, int NewHeight, ResampleFilter Filter);
    // Resizes each side to Percent per cent, rounded half to even.
    void Resample(float Percent, ResampleFilter Filter);
    // The ladder search; Stream receives the chosen JPEG. Quality found or -1.
    int CalcJPEGQuality(Bytes& Stream, int64_t SizeLimitBytes);
    // Settles the JPEG quality (given, or searched under SizeLimitBytes when that is 1 or more),
    // replaces the working image by the decoded JPEG and decodes it into Bitmap32 (may be null).
    // JPEG size in bytes, or -1 (empty), -2 (bad arguments), -3 (even quality 10 is too big).
    // DecodeEighths below 8 decode Bitmap32 reduced to that many eighths of each side.
    int64_t OptimizeJPEG(imaging::Bitmap32* Bitmap32, int Quality, int64_t SizeLimitBytes, int Smooth,
                         int DecodeEighths = 8);
    // Size of the file WriteFile would write in that format now; -1 when empty.
    int64_t GetQptimzedSize(IOFileType FileType);
    void Clear();
    static IOFileType ImgFormatToIOFileType(state::TImgFormat ImgFormat);
    static QString GetNewFileExtension(const QString& FileName, IOFileType FileType);
    void ToBitmap32(imaging::Bitmap32* OutputBmp32) const;
    // Writes the working image in the format of FileName's extension (JPEG when it names none).
    // Without ForceRewrite an existing file is kept and a free numbered name is used.
    bool WriteFile(const QString& FileName, bool ForceRewrite);
    // Asks for a name through the dialog set with SetSaveFileDialog and writes the file there.
    bool SaveDialog(IOFileType FileType, const QString& FName);
    // The size a Width x Height picture gets from a pixel size stored for pictures of the
    // orientation BoxPortrait: that size, turned for a picture of the other orientation, is a
    // box the picture fits into with its proportions. A picture that fits already is never
    // enlarged. An empty box leaves the picture as it is.
    static QSize PixelBoxSize(int Width, int Height, int BoxWidth, int BoxHeight, bool BoxPortrait);
    // The one road from a finished photograph and its save settings to the bytes a save writes:
    // the size (the settings' pixel box or per cent, or Options.ExactSize), then for JPEG the
    // fixed quality or the search under the size limit. The save page's worker, the batch and
    // the command line all come through here; WriteFile or SaveDialog then writes the result.
    SaveEncodeResult EncodeWithParams(const state::TSaveParamState& SaveParams, const SaveEncodeOptions& Options = {});
    // One whole save: EncodeWithParams, then the file. 0, -3 or -254.
    int SaveWithParams(const state::TSaveParamState& SaveParams, const QString& FileName,
                       const QString& BaseFileName, bool DlgAllFormats);

    // The JPEG file chosen by the last OptimizeJPEG, shared and never changed (null when the
    // working image is not such an encoding): another thread may decode it while this writer lives on.
    std::shared_ptr<const Bytes> ChosenJpeg() const { return FChosenJpeg; }
    int Quality() const { return FQuality; }
    int64_t LastOptimizedSize() const { return FLastOptSize; }

    void SetSaveFileDialog(ISaveFileDialog* Dialog) { FDialog = Dialog; }
    // Threads the size-limit search may use (default: the number of cores).
    void SetSearchThreads(int Threads) { FSearchThreads = Threads; }
    // The name WriteFile last wrote (the numbered one when the name was taken).
    const QString& LastWrittenFile() const { return FLastWrittenFile; }

    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int JpegQuality() const { return FJpegQuality; }
    int JpegSmoothing() const { return FJpegSmoothing; }
    bool HasExif() const { return FHasExif; }
    const ExifFields& Exif() const { return FExif; }

private:
    void SetShootingData(const raw::TEXIFData& EXIF);
    Bytes ExifApp1() const;
    // The bytes of the file in that format (ioAny: JPEG).
    Bytes Encode(IOFileType FileType);
    // The working image as a 24-bit raster, made now from the shared bitmap or by decoding the
    // chosen JPEG when it is not there yet.
    Image24& WorkingImage24();
    void SetSize(int Width, int Height);

    // The working image is held in one of three ways, and the 24-bit raster is made from the
    // others only when something needs it: the shared source bitmap as assigned (FSource), the
    // 24-bit raster (FImgEnView), or the chosen JPEG alone (its decoding is the working image).
    int FWidth = 0;
    int FHeight = 0;
    std::shared_ptr<const imaging::Bitmap32> FSource;
    Image24 FImgEnView;
    int FJpegQuality = kDefaultJpegQuality;
    int FJpegSmoothing = 0;
    ExifFields FExif;
    bool FHasExif = false;
    QString FExifSource; // the RAW file FExif's camera tags were read from
    int FQuality = 0;
    int64_t FLastOptSize = 0;
    // The JPEG file chosen by the last OptimizeJPEG, valid while the working image is its
    // decoding: writing a JPEG then writes these very bytes instead of compressing again.
    std::shared_ptr<const Bytes> FChosenJpeg;
    ISaveFileDialog* FDialog = nullptr;
    int FSearchThreads = 0;
    QString FLastWrittenFile;
};

} // namespace dravik::output
