#include "browse/ThumbnailMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryFile>
#include <QStandardPaths>

#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"

namespace dravik::browse {

using imaging::Bitmap32;

namespace {

constexpr char kMagic[4] = {'D', 'K', 'T', 'H'};
// Raised whenever the way a kept picture is made changes, so old pictures are made again.
constexpr quint32 kCacheVersion = 1;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void zeroUpperAvx()
{
    _mm256_zeroupper();
}
#endif

// Some of the C library's large memset and memcpy paths leave the upper halves of the vector
// registers in use (reading a folder's data file is enough); until something clears them, the
// processor slows every SSE instruction down, and LibRaw's development (its pow() calls above
// all) takes up to a third longer. Clearing them costs nothing.
void clearUpperVectors()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpperAvx();
#endif
}

// Fits Picture into the box, never enlarging it.
void fitInto(Bitmap32& Picture, int W, int H)
{
    if (W > 0 && H > 0 && !Picture.isEmpty() && (Picture.width() > W || Picture.height() > H))
        imaging::ResizeBitmap32(&Picture, W, H, true);
}

// Pictures made in this run, shared by every loader thread: the "Авто" developments of files
// without a thumbnail, and edited pictures when there is no disk cache. Oldest out first once
// the pictures pass the byte budget.
class MemoryCache {
public:
    std::shared_ptr<const Bitmap32> Find(const QByteArray& Key)
    {
        std::lock_guard lock(FMutex);
        const auto it = FMap.find(Key.toStdString());
        return it == FMap.end() ? nullptr : it->second;
    }
    void Put(const QByteArray& Key, Bitmap32 Picture)
    {
        std::lock_guard lock(FMutex);
        const std::string k = Key.toStdString();
        if (FMap.count(k))
            return;
        auto p = std::make_shared<const Bitmap32>(std::move(Picture));
        FBytes += p->pixelCount() * 4;
        FMap.emplace(k, std::move(p));
        FOrder.push_back(k);
        while (FBytes > kBudget && FOrder.size() > 1) {
            const auto it = FMap.find(FOrder.front());
            FBytes -= it->second->pixelCount() * 4;
            FMap.erase(it);
            FOrder.pop_front();
        }
    }

private:
    static constexpr size_t kBudget = size_t(64) << 20;
    std::mutex FMutex;
    std::unordered_map<std::string, std::shared_ptr<const Bitmap32>> FMap;
    std::deque<std::string> FOrder;
    size_t FBytes = 0;
};

MemoryCache& memoryCache()
{
    static MemoryCache cache;
    return cache;
}

// The file as it is now: any change of contents gives another key.
void addFileIdentity(QCryptographicHash& Hash, const QFileInfo& info)
{
    Hash.addData(info.absoluteFilePath().toUtf8());
    Hash.addData(QByteArray::number(info.size()));
    Hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
}

void addInt(QCryptographicHash& Hash, qint64 Value)
{
    const QByteArray text = QByteArray::number(Value) + ';';
    Hash.addData(text);
}

void addDouble(QCryptographicHash& Hash, double Value)
{
    const QByteArray text = QByteArray::number(Value, 'g', 17) + ';';
    Hash.addData(text);
}

void addSettings(QCryptographicHash& Hash, const state::TEditorParamState& St)
{
    addInt(Hash, qint64(St.FlipRel));
    addInt(Hash, qint64(St.WhiteBalance));
    // Every parameter of the table, in its order: a new row is part of the key without a word here.
    for (const state::EditorParam& p : state::EditorParams())
        addInt(Hash, qint64(state::FieldOf(p, St)));
    const imaging::TLevelsParams& l = St.Levels;
    for (int c = 0; c < imaging::kLevelsChannelCount; ++c) {
        addDouble(Hash, l.f_gamma[size_t(c)]);
        for (qint64 v : {qint64(l.f_low_input[size_t(c)]), qint64(l.f_high_input[size_t(c)]),
                         qint64(l.f_low_output[size_t(c)]), qint64(l.f_high_output[size_t(c)])})
            addInt(Hash, v);
    }
    if (!St.CropRect.isEmpty()) {
        for (double v : {St.CropRect.Left, St.CropRect.Top, St.CropRect.Right, St.CropRect.Bottom})
            addDouble(Hash, v);
    }
}

QByteArray settingsDigest(const state::TEditorParamState& St)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    addSettings(h, St);
    return h.result();
}

// The kept picture of a photograph with settings of that digest, at a size class.
QString cacheFileName(const QString& CacheDir, const QFileInfo& Photo, const QByteArray& Digest, int SizeClass)
{
    // One folder per photograph, so a new picture can clear the ones of earlier settings.
    const QByteArray photo =
        QCryptographicHash::hash(Photo.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    QCryptographicHash h(QCryptographicHash::Sha1);
    addInt(h, kCacheVersion);
    addFileIdentity(h, Photo);
    h.addData(Digest);
    addInt(h, SizeClass);
    return CacheDir + u'/' + QString::fromLatin1(photo) + u'/' + QString::fromLatin1(h.result().toHex())
        + QStringLiteral(".dkth");
}

// A data file of the folder memory changed this recently may change again without its size or
// time showing it: FAT keeps times in steps of two seconds.
constexpr qint64 kSettledMs = 3000;

QByteArray autoKey(const QString& FileName, int SizeClass)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayLiteral("auto;"));
    addFileIdentity(h, QFileInfo(FileName));
    addInt(h, SizeClass);
    return h.result();
}

} // namespace

bool DevelopReduced(raw::TPyLibraw& Decoder, const QString& FileName, const state::TEditorParamState* St, int BoxW,
                    int BoxH, Bitmap32& Out)
{
    Decoder.RAWParameters()->HalfSize = true;
    if (!Decoder.OpenRAWFile(FileName, false))
        return false;
    pipeline::PrepareDecoder(St, Decoder, true, {});
    Decoder.SetDevelopOnce(true);
    clearUpperVectors();
    Bitmap32 developed;
    if (!Decoder.UpdateProcessedImage(&developed, 0, 0) || developed.isEmpty())
        return false;
    if (St) {
        pipeline::ApplyCrop(*St, developed);
        fitInto(developed, BoxW, BoxH);
        if (!pipeline::CorrectionsAreIdentity(*St, false))
            pipeline::ApplyCorrections(*St, developed, developed, false);
    } else {
        fitInto(developed, BoxW, BoxH);
    }
    if (developed.isEmpty())
        return false;
    Out = std::move(developed);
    return true;
}

bool EmbeddedOrDeveloped(raw::TPyLibraw& Decoder, const QString& FileName, int BoxW, int BoxH, Bitmap32& Out)
{
    Bitmap32 picture;
    if (Decoder.LoadThumbnailToIEBitmap(&picture, FileName, BoxW, BoxH) && !picture.isEmpty()) {
        // The JPEG decoder's reduced scale stops at the first one not below the box.
        fitInto(picture, BoxW, BoxH);
        Out = std::move(picture);
        return true;
    }
    if (!QFileInfo(FileName).isFile())
        return false;
    const int sizeClass = TThumbnailMaker::SizeClassFor(BoxW, BoxH);
    const QByteArray key = autoKey(FileName, sizeClass);
    if (auto kept = memoryCache().Find(key)) {
        picture = *kept;
    } else {
        if (!DevelopReduced(Decoder, FileName, nullptr, sizeClass, sizeClass, picture))
            return false;
        memoryCache().Put(key, picture);
    }
    fitInto(picture, BoxW, BoxH);
    Out = std::move(picture);
    return true;
}

TThumbnailMaker::TThumbnailMaker(const QString& AppDataDir, const QString& CacheDir)
    : FDecoder(std::make_unique<raw::TPyLibraw>())
    , FCacheDir(CacheDir)
{
    if (!AppDataDir.isEmpty()) {
        FMemory = std::make_unique<state::TParamsLastUsed>(AppDataDir);
        FFallbackFile = FMemory->FallbackFileName();
    }
}

TThumbnailMaker::~TThumbnailMaker() = default;

QString TThumbnailMaker::DefaultCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/thumbnails");
}

int TThumbnailMaker::SizeClassFor(int W, int H)
{
    const int side = std::max(W, H);
    if (side <= 320)
        return 320;
    if (side <= 640)
        return 640;
    return side;
}

const TThumbnailMaker::Stored* TThumbnailMaker::FindStored(const QFileInfo& Photo)
{
    if (!FMemory)
        return nullptr;
    // The folder's marks are read once and again only when its data files change, so a
    // photograph without settings costs a look-up, not a read of the whole folder's data. A mark
    // comes or goes with a change of size.
    const QString folder = Photo.absolutePath();
    const QFileInfo own(folder + u'/' + QLatin1String(state::TParamsLastUsed::kDataFileName));
    const QFileInfo fallback(FFallbackFile);
    const QList<qint64> stamp = {own.exists() ? own.size() : -1, own.lastModified().toMSecsSinceEpoch(),
                                 fallback.exists() ? fallback.size() : -1,
                                 fallback.lastModified().toMSecsSinceEpoch()};
    if (folder != FMarksFolder || stamp != FMarksStamp) {
        FMemory->CloseDirectory();
        FMemory->OpenDirectory(folder);
        FMarksFolder = folder;
        FMarksStamp = stamp;
        FStored.clear();
    }
    const QString name = Photo.fileName();
    if (!FMemory->ParamsForFileExists(name))
        return nullptr;
    // Settings read from files that have settled are kept until a file changes: any later write
    // gives it a new time. Files written in the last seconds may yet be rewritten within the
    // same step of time and size (a new brightness on a memory card), so their settings are
    // read afresh each time until then.
    const bool settled = std::max(stamp[1], stamp[3]) < QDateTime::currentMSecsSinceEpoch() - kSettledMs;
    if (settled) {
        const auto kept = FStored.constFind(name);
        if (kept != FStored.cend())
            return kept->Shown ? &*kept : nullptr;
    }
    Stored read;
    const std::optional<state::StoredPhotoParams> params = FMemory->ReadStoredParams(Photo.absoluteFilePath());
    if (params && params->Edited && params->HasState && params->PresetID != state::PresetIdAuto()) {
        read.Shown = true;
        read.State = params->State;
        read.Digest = settingsDigest(read.State);
    }
    if (settled) {
        const auto kept = FStored.insert(name, std::move(read));
        return kept->Shown ? &*kept : nullptr;
    }
    FLastRead = std::move(read);
    return FLastRead.Shown ? &FLastRead : nullptr;
}

bool TThumbnailMaker::StoredSettings(const QString& FileName, state::TEditorParamState& St)
{
    const Stored* stored = FindStored(QFileInfo(FileName));
    if (!stored)
        return false;
    St = stored->State;
    return true;
}

QString TThumbnailMaker::CacheFileName(const QString& CacheDir, const QString& FileName,
                                       const state::TEditorParamState& St, int SizeClass)
{
    return cacheFileName(CacheDir, QFileInfo(FileName), settingsDigest(St), SizeClass);
}

QString TThumbnailMaker::BoxFileName(const QString& SizeClassFile, int W, int H)
{
    QString name = SizeClassFile;
    name.chop(5); // ".dkth"
    return name + QStringLiteral("-%1x%2.dkth").arg(W).arg(H);
}

bool TThumbnailMaker::ReadCacheFile(const QString& Path, Bitmap32& Out)
{
    // Straight into the bitmap: no buffer of the file in between.
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    constexpr qint64 kHeader = 16;
    char header[kHeader];
    if (f.read(header, kHeader) != kHeader || std::memcmp(header, kMagic, 4) != 0)
        return false;
    quint32 fields[3];
    std::memcpy(fields, header + 4, sizeof fields);
    const quint32 version = fields[0], w = fields[1], h = fields[2];
    const qint64 bytes = qint64(w) * qint64(h) * 4;
    if (version != kCacheVersion || w == 0 || h == 0 || w > 65535 || h > 65535 || f.size() != kHeader + bytes)
        return false;
    Bitmap32 picture {int(w), int(h)};
    if (f.read(reinterpret_cast<char*>(picture.bits()), bytes) != bytes)
        return false;
    Out = std::move(picture);
    return true;
}

bool TThumbnailMaker::WriteCacheFile(const QString& Path, const Bitmap32& Picture)
{
    if (Picture.isEmpty() || !QDir().mkpath(QFileInfo(Path).absolutePath()))
        return false;
    // A temporary file renamed over the target: a reader sees the old file or the new one. No
    // flush to the disk: a picture lost in a crash is made again, and a cut one reads as nothing.
    QTemporaryFile f(Path + QStringLiteral(".XXXXXX"));
    if (!f.open())
        return false;
    const quint32 fields[3] = {kCacheVersion, quint32(Picture.width()), quint32(Picture.height())};
    const qint64 bytes = qint64(Picture.pixelCount() * 4);
    const bool written = f.write(kMagic, 4) == 4 && f.write(reinterpret_cast<const char*>(fields), sizeof fields) == sizeof fields
        && f.write(reinterpret_cast<const char*>(Picture.bits()), bytes) == bytes && f.flush();
    f.close();
    if (!written || std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(Path).constData()) != 0)
        return false;
    f.setAutoRemove(false);
    return true;
}

bool TThumbnailMaker::MakeEdited(Bitmap32& Target, const QFileInfo& Photo, const Stored& St, int W, int H)
{
    const int sizeClass = SizeClassFor(W, H);
    Bitmap32 picture;
    if (FCacheDir.isEmpty()) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        addFileIdentity(h, Photo);
        h.addData(St.Digest);
        addInt(h, sizeClass);
        const QByteArray key = h.result();
        if (auto kept = memoryCache().Find(key)) {
            picture = *kept;
        } else {
            if (!DevelopReduced(*FDecoder, Photo.absoluteFilePath(), &St.State, sizeClass, sizeClass, picture))
                return false;
            memoryCache().Put(key, picture);
        }
        fitInto(picture, W, H);
        Target = std::move(picture);
        return true;
    }

    // The box's own file when there is one; else the size class's picture, reduced into the box
    // and kept as the box's file; else a development. A cache that cannot be written costs that
    // work again next time, nothing else.
    const QString path = cacheFileName(FCacheDir, Photo, St.Digest, sizeClass);
    const QString boxPath = BoxFileName(path, W, H);
    if (ReadCacheFile(boxPath, Target))
        return true;
    if (!ReadCacheFile(path, picture)) {
        if (!DevelopReduced(*FDecoder, Photo.absoluteFilePath(), &St.State, sizeClass, sizeClass, picture))
            return false;
        // Pictures of this photograph's earlier settings or contents are of no more use.
        QDir folder(QFileInfo(path).absolutePath());
        if (folder.exists()) {
            for (const QString& old : folder.entryList({QStringLiteral("*.dkth")}, QDir::Files))
                folder.remove(old);
        }
        WriteCacheFile(path, picture);
    }
    const QSize kept(picture.width(), picture.height());
    fitInto(picture, W, H);
    if (QSize(picture.width(), picture.height()) != kept)
        WriteCacheFile(boxPath, picture);
    Target = std::move(picture);
    return true;
}

bool TThumbnailMaker::Make(Bitmap32& Target, const QString& FileName, int W, int H)
{
    const QFileInfo photo(FileName);
    const Stored* stored = FindStored(photo);
    if (stored && MakeEdited(Target, photo, *stored, W, H))
        return true;
    return EmbeddedOrDeveloped(*FDecoder, FileName, W, H, Target);
}

} // namespace dravik::browse
