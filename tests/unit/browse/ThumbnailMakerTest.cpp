#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "FolderFixture.h"
#include "TestSamples.h"
#include "browse/ThumbnailMaker.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/TParamsLastUsed.h"

using dravik::browse::TThumbnailMaker;
using dravik::imaging::Bitmap32;
using dravik::state::TEditorParamState;
using dravik::state::TParamsLastUsed;

namespace {

// A photograph folder, the application-data folder and a cache folder in one scratch folder.
struct Scratch {
    QTemporaryDir tmp;
    QString photos = tmp.filePath(QStringLiteral("photos"));
    QString appData = tmp.filePath(QStringLiteral("appdata")) + u'/';
    QString cache = tmp.filePath(QStringLiteral("cache"));
    Scratch()
    {
        QDir().mkpath(photos);
        QDir().mkpath(appData);
    }
    // Stores State (or "Авто" when null) for Photo as the editor does.
    bool store(const QString& Photo, const TEditorParamState* State)
    {
        TParamsLastUsed memory(appData);
        memory.OpenDirectory(photos);
        return State ? memory.SetParamsForFile(Photo, *State)
                     : memory.SetParamsForFile(Photo, TEditorParamState(), dravik::state::PresetIdAuto());
    }
    QStringList cached() const
    {
        QStringList files;
        QDirIterator it(cache, {QStringLiteral("*.dkth")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
};

// Gives the folder's data file a modification time.
void setDataFileTime(const QString& Folder, const QDateTime& Time)
{
    QFile f(Folder + u'/' + QLatin1String(TParamsLastUsed::kDataFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(Time, QFileDevice::FileModificationTime));
}

TEditorParamState brighter(int Brightness)
{
    TEditorParamState st;
    st.Levels = dravik::imaging::TLevelsParams {};
    st.Brightness = Brightness;
    return st;
}

} // namespace

TEST(ThumbnailMaker, CacheKeyFollowsTheFileTheSettingsAndTheSize)
{
    Scratch s;
    const QString photo = s.photos + QStringLiteral("/a.cr2");
    dravik::test::writeFile(photo, "0123456789");
    const TEditorParamState base = brighter(10);
    const QString key = TThumbnailMaker::CacheFileName(s.cache, photo, base, 320);
    EXPECT_EQ(key, TThumbnailMaker::CacheFileName(s.cache, photo, base, 320));
    EXPECT_TRUE(key.startsWith(s.cache + u'/'));

    struct Case {
        const char* what;
        std::function<void(TEditorParamState&)> change;
    };
    const Case cases[] = {
        {"brightness", [](TEditorParamState& st) { st.Brightness = 11; }},
        {"gamma", [](TEditorParamState& st) { st.Gamma = 40; }},
        {"turn", [](TEditorParamState& st) { st.FlipRel = 1; }},
        {"white balance", [](TEditorParamState& st) { st.WhiteBalanceManualMul.G = 3; }},
        {"levels", [](TEditorParamState& st) { st.Levels.f_gamma[0] = 1.2; }},
        {"crop", [](TEditorParamState& st) { st.CropRect = {0.1f, 0.1f, 0.9f, 0.8f}; }},
    };
    for (const Case& c : cases) {
        TEditorParamState st = base;
        c.change(st);
        EXPECT_NE(TThumbnailMaker::CacheFileName(s.cache, photo, st, 320), key) << c.what;
    }
    // Every parameter of the table is part of the key, a row added later included.
    for (const dravik::state::EditorParam& p : dravik::state::EditorParams()) {
        TEditorParamState st = base;
        int32_t& field = dravik::state::FieldOf(p, st);
        field = field == p.Max ? p.Min : p.Max;
        EXPECT_NE(TThumbnailMaker::CacheFileName(s.cache, photo, st, 320), key) << p.Field;
    }
    EXPECT_NE(TThumbnailMaker::CacheFileName(s.cache, photo, base, 640), key);
    // Another photograph, or the same one rewritten.
    EXPECT_NE(TThumbnailMaker::CacheFileName(s.cache, s.photos + QStringLiteral("/b.cr2"), base, 320), key);
    dravik::test::writeFile(photo, "0123456789abc");
    EXPECT_NE(TThumbnailMaker::CacheFileName(s.cache, photo, base, 320), key);
}

TEST(ThumbnailMaker, CacheFilesReadBackWholeOrNotAtAll)
{
    Scratch s;
    Bitmap32 picture(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, 0xFF000000u | uint32_t(x * 30 + y));
    const QString path = s.cache + QStringLiteral("/p/one.dkth");
    ASSERT_TRUE(TThumbnailMaker::WriteCacheFile(path, picture));
    Bitmap32 back;
    ASSERT_TRUE(TThumbnailMaker::ReadCacheFile(path, back));
    EXPECT_TRUE(back == picture);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    QByteArray otherVersion = whole;
    otherVersion[4] = char(otherVersion[4] + 1);
    const QByteArray damaged[] = {whole.left(whole.size() - 1), whole.left(10), QByteArray("DKTH"),
                                  QByteArray("not a picture at all, but long enough"), otherVersion, whole + "x"};
    for (const QByteArray& bytes : damaged) {
        dravik::test::writeFile(path, bytes);
        Bitmap32 out;
        EXPECT_FALSE(TThumbnailMaker::ReadCacheFile(path, out)) << bytes.size();
    }
    Bitmap32 none;
    EXPECT_FALSE(TThumbnailMaker::ReadCacheFile(s.cache + QStringLiteral("/missing.dkth"), none));
    EXPECT_FALSE(TThumbnailMaker::WriteCacheFile(path, Bitmap32()));
}

TEST(ThumbnailMaker, StoredSettingsFollowTheFolderMemory)
{
    Scratch s;
    const QString photo = s.photos + QStringLiteral("/IMG_1.CR2");
    const QString other = s.photos + QStringLiteral("/IMG_2.CR2");
    dravik::test::writeFile(photo, "raw");
    dravik::test::writeFile(other, "raw");
    TThumbnailMaker maker(s.appData, s.cache);
    TEditorParamState st;
    EXPECT_FALSE(maker.StoredSettings(photo, st)); // nothing stored

    const TEditorParamState first = brighter(30);
    ASSERT_TRUE(s.store(photo, &first));
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 30);
    EXPECT_FALSE(maker.StoredSettings(other, st));

    // A later store is seen by the same maker (the file keeps its size: only the time tells).
    QThread::msleep(20);
    const TEditorParamState second = brighter(60);
    ASSERT_TRUE(s.store(photo, &second));
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 60);

    // "Авто" chosen again: no edit to show.
    QThread::msleep(20);
    ASSERT_TRUE(s.store(photo, nullptr));
    EXPECT_FALSE(maker.StoredSettings(photo, st));

    // Without a folder memory nothing is shown.
    TThumbnailMaker plain(QString(), s.cache);
    EXPECT_FALSE(plain.StoredSettings(photo, st));
}

TEST(ThumbnailMaker, StoredSettingsAreKeptOnceTheDataFileHasSettled)
{
    Scratch s;
    const QString photo = s.photos + QStringLiteral("/IMG_1.CR2");
    dravik::test::writeFile(photo, "raw");
    const QString dataFile = s.photos + u'/' + QLatin1String(TParamsLastUsed::kDataFileName);
    TThumbnailMaker maker(s.appData, s.cache);
    TEditorParamState st;

    // Written a moment ago: a rewrite of the same size within the same second (a file system
    // that keeps coarse times) is still seen.
    const QDateTime recent = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const TEditorParamState first = brighter(30);
    ASSERT_TRUE(s.store(photo, &first));
    setDataFileTime(s.photos, recent);
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 30);
    const TEditorParamState second = brighter(60);
    ASSERT_TRUE(s.store(photo, &second));
    setDataFileTime(s.photos, recent);
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 60);

    // Settled: the settings are read once and kept while the file keeps its size and time, so
    // other contents of that size and time go unread...
    const QDateTime settled = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60);
    setDataFileTime(s.photos, settled);
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    const qint64 size = QFileInfo(dataFile).size();
    dravik::test::writeFile(dataFile, QByteArray(size, ' '));
    setDataFileTime(s.photos, settled);
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 60);
    // ...while a store, which gives the file a new time, is seen at once.
    const TEditorParamState third = brighter(70);
    ASSERT_TRUE(s.store(photo, &third));
    ASSERT_TRUE(maker.StoredSettings(photo, st));
    EXPECT_EQ(st.Brightness, 70);
}

TEST(ThumbnailMaker, EditedPictureIsMadeOnceAndFollowsTheSettings)
{
    const QString sample = dravik::test::samplePath(QStringLiteral("RAW_KODAK_DC50.KDC"));
    if (sample.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found in " << dravik::test::samplesDir().toStdString();
    Scratch s;
    const QString photo = s.photos + QStringLiteral("/DC50.KDC");
    ASSERT_TRUE(QFile::copy(sample, photo));
    TThumbnailMaker maker(s.appData, s.cache);
    Bitmap32 embedded;
    ASSERT_TRUE(maker.Make(embedded, photo, 100, 75));
    EXPECT_TRUE(s.cached().isEmpty()); // no settings: the camera's own thumbnail, nothing kept

    const TEditorParamState dark = brighter(-80);
    ASSERT_TRUE(s.store(photo, &dark));
    Bitmap32 first;
    ASSERT_TRUE(maker.Make(first, photo, 100, 75));
    EXPECT_LE(first.width(), 100);
    EXPECT_LE(first.height(), 75);
    EXPECT_FALSE(first == embedded);
    // The size class's picture and its reduction into the box.
    const QString kept = TThumbnailMaker::CacheFileName(s.cache, photo, dark, TThumbnailMaker::SizeClassFor(100, 75));
    const QString boxed = TThumbnailMaker::BoxFileName(kept, 100, 75);
    const QStringList files = s.cached();
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), (QSet<QString> {kept, boxed}));
    Bitmap32 boxedPicture;
    ASSERT_TRUE(TThumbnailMaker::ReadCacheFile(boxed, boxedPicture));
    EXPECT_TRUE(boxedPicture == first);

    // Read back, not made again: a changed box file shows as it is.
    Bitmap32 marker(first.width(), first.height());
    marker.fill(0xFF00FF00u);
    ASSERT_TRUE(TThumbnailMaker::WriteCacheFile(boxed, marker));
    Bitmap32 again;
    ASSERT_TRUE(maker.Make(again, photo, 100, 75));
    EXPECT_TRUE(again == marker);
    // Without the box file, the size class's picture is reduced into the box and kept again.
    Bitmap32 big(300, 200);
    big.fill(0xFF0000FFu);
    ASSERT_TRUE(QFile::remove(boxed));
    ASSERT_TRUE(TThumbnailMaker::WriteCacheFile(kept, big));
    Bitmap32 reduced;
    ASSERT_TRUE(maker.Make(reduced, photo, 100, 75));
    EXPECT_EQ(reduced.width(), 100);
    EXPECT_EQ(reduced.height(), 67);
    EXPECT_EQ(reduced.pixel(50, 30), 0xFF0000FFu);
    ASSERT_TRUE(TThumbnailMaker::ReadCacheFile(boxed, boxedPicture));
    EXPECT_TRUE(boxedPicture == reduced);
    // A box the picture fits into as it is reads the size class's file alone.
    Bitmap32 whole;
    ASSERT_TRUE(maker.Make(whole, photo, 300, 200));
    EXPECT_TRUE(whole == big);
    EXPECT_EQ(s.cached().size(), 2);

    // New settings: a new picture, and the old ones are dropped.
    QThread::msleep(20);
    const TEditorParamState light = brighter(80);
    ASSERT_TRUE(s.store(photo, &light));
    Bitmap32 second;
    ASSERT_TRUE(maker.Make(second, photo, 100, 75));
    EXPECT_FALSE(second == marker);
    EXPECT_FALSE(second == first);
    EXPECT_EQ(s.cached().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(boxed));
}

TEST(ThumbnailMaker, FileWithoutPreviewIsDevelopedIntoTheBox)
{
    const QString sample = dravik::test::samplePath(QStringLiteral("colorchart.dng"));
    if (sample.isEmpty())
        GTEST_SKIP() << "sample colorchart.dng not found in " << dravik::test::samplesDir().toStdString();
    dravik::raw::TPyLibraw decoder;
    Bitmap32 none;
    ASSERT_FALSE(decoder.LoadThumbnailToIEBitmap(&none, sample, 100, 100)); // what makes it a case
    struct Box {
        int w, h;
    };
    for (const Box b : {Box{100, 100}, Box{160, 50}, Box{500, 500}}) {
        Bitmap32 out;
        ASSERT_TRUE(dravik::browse::EmbeddedOrDeveloped(decoder, sample, b.w, b.h, out)) << b.w;
        EXPECT_LE(out.width(), b.w);
        EXPECT_LE(out.height(), b.h);
        EXPECT_TRUE(out.width() == b.w || out.height() == b.h) << out.width() << "x" << out.height();
    }
    Bitmap32 out;
    EXPECT_FALSE(dravik::browse::EmbeddedOrDeveloped(decoder, sample + QStringLiteral(".missing"), 100, 100, out));
}
