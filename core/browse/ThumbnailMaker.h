#pragma once

#include <memory>

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>

#include "imaging/Bitmap32.h"
#include "state/TEditorParamState.h"

namespace dravik::raw {
class TPyLibraw;
}
namespace dravik::state {
class TParamsLastUsed;
}

namespace dravik::browse {

// A small picture of a RAW file developed through the editor's pipeline: half size, then
// reduced into a box. St null is the "Авто" development (the file's own parameters); otherwise
// the state is applied whole (turn, development, corrections, crop). The crop is taken before
// the reduction so a tight crop keeps its detail; the colour corrections run on the reduced
// picture, which is the same per pixel. Opens FileName itself; false when LibRaw fails.
bool DevelopReduced(raw::TPyLibraw& Decoder, const QString& FileName, const state::TEditorParamState* St, int BoxW,
                    int BoxH, imaging::Bitmap32& Out);

// The embedded thumbnail fitted into the box (never enlarged), or, for a file without one, the
// reduced "Авто" development. False when neither can be had.
bool EmbeddedOrDeveloped(raw::TPyLibraw& Decoder, const QString& FileName, int BoxW, int BoxH,
                         imaging::Bitmap32& Out);

// The pictures of the browser's cells, for one loader thread (it owns a decoder and a reader of
// the folder memory, neither shared between threads).
//
// A photograph with stored editor settings shows them: a reduced development of those settings,
// kept on disk in CacheDir under a key of the file (path, size, modification time) and the
// settings, so a change of either makes a new picture and an unchanged one is read back at the
// cost of a small file. Beside that picture (made for a size class of boxes) the cache keeps its
// reductions to the boxes the cells asked for, so a cell's picture is read, never resampled.
// Other photographs show the embedded thumbnail; one without any gets the reduced "Авто"
// development, kept in memory for the rest of the run.
class TThumbnailMaker {
public:
    // AppDataDir: where the folder memory keeps its fallback file; empty shows no edits.
    // CacheDir: the disk cache of edited pictures; empty keeps them in memory only.
    TThumbnailMaker(const QString& AppDataDir, const QString& CacheDir);
    ~TThumbnailMaker();
    TThumbnailMaker(const TThumbnailMaker&) = delete;
    TThumbnailMaker& operator=(const TThumbnailMaker&) = delete;

    // The cell's picture of FileName, upright, fitted into W x H (never enlarged).
    bool Make(imaging::Bitmap32& Target, const QString& FileName, int W, int H);

    // The settings a photograph's cell shows, or false for none (nothing stored, "Авто" chosen).
    bool StoredSettings(const QString& FileName, state::TEditorParamState& St);

    // The per-user folder of edited pictures: "thumbnails" in the cache location.
    static QString DefaultCacheDir();
    // The cache file of a photograph's picture with these settings, at a picture size class.
    static QString CacheFileName(const QString& CacheDir, const QString& FileName,
                                 const state::TEditorParamState& St, int SizeClass);
    // The cache file of that picture reduced into a W x H box: beside it, "<its name>-WxH.dkth".
    static QString BoxFileName(const QString& SizeClassFile, int W, int H);
    // The box the kept pictures are made for: 320 for a grid box up to 320, else 640 or the box.
    static int SizeClassFor(int W, int H);

    // Reads and writes a kept picture ("DKTH", version, width, height, pixels); a file of another
    // size or version reads as nothing. Writing replaces the file whole or not at all.
    static bool ReadCacheFile(const QString& Path, imaging::Bitmap32& Out);
    static bool WriteCacheFile(const QString& Path, const imaging::Bitmap32& Picture);

private:
    // What the cell of one photograph shows, as last read from the folder memory.
    struct Stored {
        bool Shown = false; // settings to show
        state::TEditorParamState State;
        QByteArray Digest; // of State, for the cache key
    };
    const Stored* FindStored(const QFileInfo& Photo);
    bool MakeEdited(imaging::Bitmap32& Target, const QFileInfo& Photo, const Stored& St, int W, int H);

    std::unique_ptr<raw::TPyLibraw> FDecoder;
    std::unique_ptr<state::TParamsLastUsed> FMemory; // its open folder holds the marks last read
    QString FFallbackFile;
    QString FMarksFolder;
    QList<qint64> FMarksStamp; // sizes and times of the data files the marks were read from
    // The settings read from the open folder's data files since they last changed, by file name;
    // kept only while those files have settled (see FindStored).
    QHash<QString, Stored> FStored;
    Stored FLastRead;
    QString FCacheDir;
};

} // namespace dravik::browse
