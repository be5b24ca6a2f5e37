/*
 * Tests TParamsLastUsed, which stores each photograph's editor state, preset identifier and Edited
 * and Saved marks in a data file inside the photograph's folder. When that file cannot be written,
 * it stores them in one fallback file in the application data folder, under the folder's
 * FolderKey. The fixture gives every test a temporary Photos and AppData tree and an editor preset
 * list, and the helpers build known states, read and write raw bytes, and open a TProjectFile to
 * check the stored document. The tests cover restarts, browsing that creates nothing, the
 * fallback, damaged files set aside, waits on a held file, readers and writers in threads and
 * processes, read-only media, element rewrites that match the document's own, and the last save
 * parameters.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FakePresetViews.h"
#include "state/ExclusiveFile.h"
#include "state/ParamStateXML.h"
#include "state/TPresetEntry.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"

using namespace dravik::state;
using dravik::state::test::FakePresetViews;

namespace {

// Sets fields besides Brightness, among them a negative manual multiplier and a fractional crop,
// so a round trip through the file compares a whole state; Brightness alone tells photographs
// apart.
TEditorParamState handState(int brightness)
{
    TEditorParamState s;
    s.HalfSize = true;
    s.Levels = dravik::imaging::TLevelsParams();
    s.Brightness = brightness;
    s.WhiteBalance = 2;
    s.WhiteBalanceManualMul = {10, -20, 30};
    s.CropRect = {0.1f, 0.2f, 0.9f, 0.8f};
    return s;
}

// The stored state of a photograph, when one can be read.
bool storedInto(TParamsLastUsed& m, const QString& name, TEditorParamState& out)
{
    // Returns false both when nothing is stored and when the entry has no state, as for a
    // photograph set to the auto preset.
    const std::optional<StoredPhotoParams> stored = m.GetParamsForFile(name);
    if (!stored || !stored->HasState)
        return false;
    out = stored->State;
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a comparison with expected bytes
    // fails instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data file holding Text as its block, written from scratch.
QByteArray blockBytes(const QString& text)
{
    // The layout is the text's length in UTF-16 code units as a four-byte integer in host byte
    // order, then the UTF-16 text, then eight zero bytes; a 21-character text gives 4 + 42 + 8 =
    // 54 bytes.
    QByteArray bytes;
    const int32_t n = int32_t(text.size());
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(QByteArray(8, '\0'));
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT here returns only from this helper; the calling test goes on and fails where the
    // bytes are compared.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Opens a project file and gives its document to a check.
void inspect(const QString& path, const std::function<void(TProjectFile&)>& check)
{
    TProjectFile f;
    f.SetFileName(path);
    // If the file cannot be opened, the check never runs and the test fails here.
    ASSERT_TRUE(f.OpenFile(true, false));
    check(f);
    f.CloseFile();
}

// A main window with an editor preset list, and the memory objects that talk to it.
class ParamsLastUsed : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Each test gets its own temporary tree, so data files and the fallback never carry over
        // between tests.
        photos = tmp.path() + "/Photos/";
        appData = tmp.path() + "/AppData/";
        presetDir = appData + "Presets/";
        ASSERT_TRUE(QDir().mkpath(photos));
        ASSERT_TRUE(QDir().mkpath(presetDir));
        // The preset list lives in AppData/Presets, where CreateAndSave writes its files and from
        // which Delete removes them.
        presets.Init(presetDir, ptEditor);
    }
    // The folder's own data file and the fallback share one file name; only the folder differs.
    QString dataFile() const { return photos + "ZelmarRAWParams.dat"; }
    QString fallbackFile() const { return appData + "ZelmarRAWParams.dat"; }
    std::unique_ptr<TParamsLastUsed> makeMemory()
    {
        // A memory object is given only the application data folder; the photo folder comes from
        // OpenDirectory or from a full path passed to a store.
        return std::make_unique<TParamsLastUsed>(appData);
    }
    // Stores a hand-edited state for a photograph, as the editor controller does.
    bool editByHand(TParamsLastUsed& m, const QString& file, int brightness)
    {
        // The user preset identifier is what the file later shows as the photograph's PresetID,
        // with Edited set.
        return m.SetParamsForFile(file, handState(brightness), PresetIdUser());
    }

    QTemporaryDir tmp;
    QString photos, appData, presetDir;
    FakePresetViews host;
    TPresets presets;
};

} // namespace

TEST_F(ParamsLastUsed, HandEditedStateComesBackAfterARestart)
{
    {
        auto m = makeMemory();
        ASSERT_TRUE(editByHand(*m, photos + "IMG 0412.CR2", 25));
        // Storing by full path makes the photograph's folder the current one, given back with
        // native separators.
        EXPECT_EQ(m->Directory(), QDir::toNativeSeparators(photos));
        // The lookup ignores letter case: the name was stored as IMG 0412.CR2.
        EXPECT_TRUE(m->ParamsForFileExists("img 0412.cr2"));
    }
    ASSERT_TRUE(QFileInfo(dataFile()).isFile());
    inspect(dataFile(), [](TProjectFile& f) {
        TElementDocXML* root = f.GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Name(), "Parameters");
        ASSERT_EQ(root->Count(), 1);
        TElementDocXML* dir = root->Element(0);
        EXPECT_EQ(dir->Name(), "CurrentDirectory");
        ASSERT_EQ(dir->Count(), 1);
        TElementDocXML* photo = dir->Element(0);
        EXPECT_EQ(photo->Name(), "IMG 0412.CR2");
        EXPECT_EQ(photo->Element(0)->Name(), "PresetID");
        EXPECT_EQ(photo->Element(0)->Text(), "__DKDefaultPreset_USER");
        // Booleans are written as -1 for true.
        EXPECT_EQ(photo->Element(1)->Name(), "Edited");
        EXPECT_EQ(photo->Element(1)->Text(), "-1");
        EXPECT_EQ(photo->Element(2)->Name(), "HalfSize");
        EXPECT_EQ(photo->Count(), 2 + 24 + 25);
    });
    // The edit must not land in the fallback: that file may be absent or hold at most 12 bytes.
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()) && readAll(fallbackFile()).size() > 12);

    // A restart.
    auto m = makeMemory();
    ASSERT_TRUE(m->OpenDirectory(photos));
    EXPECT_TRUE(m->ParamsForFileExists("IMG 0412.CR2"));
    // Editing alone sets no Saved mark.
    EXPECT_FALSE(m->IsFileWasSaved("IMG 0412.CR2"));
    const std::optional<StoredPhotoParams> stored = m->GetParamsForFile(photos + "IMG 0412.CR2");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->HasState);
    EXPECT_TRUE(stored->State == handState(25));
    EXPECT_EQ(stored->PresetID, PresetIdUser());
    // A photograph with nothing stored gives an empty optional, not an entry without state.
    EXPECT_FALSE(m->GetParamsForFile("IMG_9999.CR2")); // nothing stored
}

TEST_F(ParamsLastUsed, AutoPresetStoresNoParameters)
{
    auto m = makeMemory();
    ASSERT_TRUE(editByHand(*m, photos + "A.NEF", 5));
    // A bare name works here because the earlier full-path store made the photos folder current.
    // Switching to the auto preset clears the edited mark but leaves the old state elements in the
    // file.
    ASSERT_TRUE(m->SetParamsForFile("A.NEF", handState(6), PresetIdAuto()));
    EXPECT_FALSE(m->ParamsForFileExists("A.NEF"));
    inspect(dataFile(), [](TProjectFile& f) {
        TElementDocXML* photo = f.GetElementXML("A.NEF", f.GetElementXML("CurrentDirectory"));
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(f.ReadString(photo, "PresetID", ""), "__DKDefaultPreset_AUTO");
        EXPECT_FALSE(f.ReadBoolean(photo, "Edited", true));
        EXPECT_TRUE(f.TagExists(photo, "Brightness")); // kept, and ignored
    });
    auto again = makeMemory();
    ASSERT_TRUE(again->OpenDirectory(photos));
    // After a restart the auto entry still gives no state, even though its Brightness element is
    // in the file.
    EXPECT_FALSE(again->ParamsForFileExists("A.NEF"));
    TEditorParamState out;
    EXPECT_FALSE(storedInto(*again, "A.NEF", out));
}

TEST_F(ParamsLastUsed, PresetIdentifierSelectsThePresetWhileItExists)
{
    host.names = {"Яркий"};
    // CreateAndSave returns the new entry's index and writes the entry's file into the preset
    // folder.
    const int made = presets.CreateAndSave(handState(70), host);
    ASSERT_GE(made, 0);
    const QString presetFile = presets.Entry(made)->FileName;
    auto m = makeMemory();
    ASSERT_TRUE(m->SetParamsForFile(photos + "B.ARW", handState(70), presets.GetPresetID(made)));

    // The preset's identifier comes back with the state.
    auto m2 = makeMemory();
    const std::optional<StoredPhotoParams> stored = m2->GetParamsForFile(photos + "B.ARW");
    ASSERT_TRUE(stored);
    // The stored identifier is the preset's file name, so FindByFileName leads back to the entry.
    EXPECT_EQ(stored->PresetID, presetFile);
    EXPECT_EQ(presets.FindByFileName(stored->PresetID), made);
    TEditorParamState out;
    ASSERT_TRUE(storedInto(*m2, "B.ARW", out));
    EXPECT_TRUE(out == handState(70));

    // Once the preset is gone the identifier names nothing, and the state is what comes back.
    presets.Delete(made);
    // Delete removes the preset's file, so the stored identifier no longer matches any entry.
    ASSERT_FALSE(QFileInfo::exists(presetDir + presetFile));
    auto m3 = makeMemory();
    const std::optional<StoredPhotoParams> again = m3->GetParamsForFile(photos + "B.ARW");
    ASSERT_TRUE(again);
    EXPECT_EQ(presets.FindByFileName(again->PresetID), -1);
    // The state stored with the photograph outlives the preset's deletion.
    EXPECT_TRUE(again->State == handState(70));
}

TEST_F(ParamsLastUsed, BrowsingCreatesNothingAndTheSaveMarkCreatesTheFile)
{
    // Made without a main window or a preset list, with only the application data folder.
    auto browser = std::make_unique<TParamsLastUsed>(appData); // no window: the browser's object
    ASSERT_TRUE(browser->OpenDirectory(photos));
    // Opening a folder only reads; it creates no data file.
    EXPECT_FALSE(QFileInfo::exists(dataFile()));
    // A second open of the current folder returns false, also when the path ends in two
    // delimiters, and so does a folder that does not exist.
    EXPECT_FALSE(browser->OpenDirectory(photos));       // already open
    EXPECT_FALSE(browser->OpenDirectory(photos + "/"));  // the same with another delimiter
    EXPECT_FALSE(browser->OpenDirectory(tmp.path() + "/missing"));
    browser->CloseDirectory();
    // With no folder open, a bare name cannot be placed, so the store fails.
    EXPECT_FALSE(browser->SetParamsForFile("X.CR2", handState(1))); // a bare name, no folder open
    ASSERT_TRUE(browser->OpenDirectory(photos));

    // The Saved mark alone creates the data file, whose photograph element then holds only Saved.
    ASSERT_TRUE(browser->SetSavedFlagForFile("C.CR3", true));
    EXPECT_TRUE(browser->IsFileWasSaved("c.cr3"));
    EXPECT_FALSE(browser->ParamsForFileExists("C.CR3"));
    inspect(dataFile(), [](TProjectFile& f) {
        TElementDocXML* photo = f.GetElementXML("C.CR3", f.GetElementXML("CurrentDirectory"));
        ASSERT_NE(photo, nullptr);
        ASSERT_EQ(photo->Count(), 1);
        EXPECT_EQ(photo->Element(0)->Name(), "Saved");
        EXPECT_EQ(photo->Element(0)->Text(), "-1");
    });
    // Another object reading the same folder sees the mark, so the mark is in the file and not
    // only in the first object's memory.
    auto other = std::make_unique<TParamsLastUsed>(appData);
    ASSERT_TRUE(other->OpenDirectory(photos));
    EXPECT_TRUE(other->IsFileWasSaved("C.CR3"));

    other->CloseDirectory();
    // CloseDirectory empties Directory and drops the folder's marks until a folder is opened
    // again.
    EXPECT_TRUE(other->Directory().isEmpty());
    EXPECT_FALSE(other->IsFileWasSaved("C.CR3"));
    EXPECT_FALSE(other->SetSavedFlagForFile("C.CR3")); // no folder open
}

TEST_F(ParamsLastUsed, BrowsingAnUnwritableFolderCreatesNoFallbackFile)
{
    // A directory under the data file's name means the file cannot be created; browsing must still
    // not create the fallback.
    ASSERT_TRUE(QDir().mkpath(dataFile())); // the folder's own file cannot be made
    auto browser = std::make_unique<TParamsLastUsed>(appData);
    ASSERT_TRUE(browser->OpenDirectory(photos));
    EXPECT_FALSE(browser->ParamsForFileExists("A.CR2"));
    EXPECT_FALSE(browser->IsFileWasSaved("A.CR2"));
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()));
}

TEST_F(ParamsLastUsed, UnwritableFolderFallsBackSilently)
{
    // Two ways to block the folder's file, each run on a fresh tree.
    struct Case {
        const char* name;
        std::function<void(ParamsLastUsed&, TParamsLastUsed&)> makeUnwritable;
    };
    const Case cases[] = {
        {"a directory where the data file should be",
         [](ParamsLastUsed& t, TParamsLastUsed&) { ASSERT_TRUE(QDir().mkpath(t.dataFile())); }},
        {"every write to the folder's file fails",
         [](ParamsLastUsed& t, TParamsLastUsed& m) {
             const QString local = t.dataFile();
             TProjectFile& f = m.ProjectFileForTest();
             // The hook refuses writes while the project file's target is the folder's file and
             // allows the rest, so only the fallback can be written.
             f.SetWriteHookForTest([&f, local](int64_t) { return f.FileName() != local; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing both trees undoes the previous case, including its blocking directory and its
        // fallback file.
        QDir(photos).removeRecursively();
        QDir(appData).removeRecursively();
        QDir().mkpath(photos);
        auto m = makeMemory();
        // The second case installs its hook on this object's project file, so it must run before
        // the first store.
        c.makeUnwritable(*this, *m);
        ASSERT_TRUE(editByHand(*m, photos + "D.DNG", 33));
        ASSERT_TRUE(m->SetSavedFlagForFile("D.DNG", true));
        EXPECT_FALSE(QFileInfo(dataFile()).isFile());
        ASSERT_TRUE(QFileInfo(fallbackFile()).isFile());
        // FolderKey of the photos folder names the fallback element that holds that folder's
        // photographs.
        const QString key = TParamsLastUsed::FolderKey(photos);
        inspect(fallbackFile(), [&](TProjectFile& f) {
            TElementDocXML* folder = f.GetElementXML(key);
            ASSERT_NE(folder, nullptr);
            EXPECT_NE(f.GetElementXML("D.DNG", folder), nullptr);
        });
        // The first object is destroyed before the restart, so the second object reads only what
        // reached the disk.
        m.reset();

        // A restart finds the photograph's settings in the fallback.
        auto again = std::make_unique<TParamsLastUsed>(appData);
        ASSERT_TRUE(again->OpenDirectory(photos));
        EXPECT_TRUE(again->ParamsForFileExists("D.DNG"));
        EXPECT_TRUE(again->IsFileWasSaved("D.DNG"));
        TEditorParamState out;
        ASSERT_TRUE(storedInto(*again, "D.DNG", out));
        EXPECT_TRUE(out == handState(33));
    }
}

TEST_F(ParamsLastUsed, FallbackKeepsEveryUnwritableFolder)
{
    // Two folders with their data files blocked by directories: the entries of both folders must
    // sit side by side in the one fallback.
    const QString second = tmp.path() + "/Second/";
    ASSERT_TRUE(QDir().mkpath(second + "ZelmarRAWParams.dat"));
    ASSERT_TRUE(QDir().mkpath(dataFile()));
    auto m = makeMemory();
    ASSERT_TRUE(editByHand(*m, photos + "1.CR2", 1));
    ASSERT_TRUE(editByHand(*m, second + "2.CR2", 2));
    // Reopening the first folder and looking up the second by full path both find their fallback
    // entries.
    ASSERT_TRUE(m->OpenDirectory(photos));
    EXPECT_TRUE(m->ParamsForFileExists("1.CR2"));
    TEditorParamState out;
    ASSERT_TRUE(storedInto(*m, photos + "1.CR2", out));
    EXPECT_EQ(out.Brightness, 1);
    ASSERT_TRUE(storedInto(*m, second + "2.CR2", out));
    EXPECT_EQ(out.Brightness, 2);
    // Browsing a writable, never edited folder does not touch the fallback's contents.
    const QByteArray before = readAll(fallbackFile());
    const QString third = tmp.path() + "/Third/";
    ASSERT_TRUE(QDir().mkpath(third));
    ASSERT_TRUE(m->OpenDirectory(third));
    EXPECT_EQ(readAll(fallbackFile()), before);
    EXPECT_FALSE(QFileInfo::exists(third + "ZelmarRAWParams.dat"));
}

TEST_F(ParamsLastUsed, DamagedDataFileIsSetAsideAndNeverBlocksTheFolder)
{
    // A valid file to cut short.
    {
        auto m = makeMemory();
        ASSERT_TRUE(editByHand(*m, photos + "E.CR2", 1));
    }
    // A real data file from one store, at least 100 bytes long, to be cut short below.
    const QByteArray valid = readAll(dataFile());
    ASSERT_GT(valid.size(), 100);
    // Built like blockBytes, but with text that is not this program's document.
    QByteArray badHeader;
    {
        const QString text = QStringLiteral("<html>not ours</html>");
        const int32_t n = int32_t(text.size());
        badHeader.append(reinterpret_cast<const char*>(&n), 4);
        badHeader.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        badHeader.append(QByteArray(8, '\0'));
    }
    // 4096 bytes from a fixed formula, so every run sees the same content.
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random.append(char((i * 7919 + 13) % 251));
    QByteArray foreign;
    {
        // A well-formed project file whose root element is SomethingElse instead of the parameters
        // root.
        TProjectFile f;
        f.SetFileName(tmp.path() + "/foreign.dat");
        ASSERT_TRUE(f.OpenFile(false, true));
        TElementDocXML* root = f.AddElementXML("SomethingElse");
        f.WriteString(root, "Data", "keep me");
        f.FlushXML(true);
        f.CloseFile();
        foreign = readAll(tmp.path() + "/foreign.dat");
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bad header", badHeader},
        {"truncated", valid.left(valid.size() / 2)},
        {"trailer cut off", valid.left(valid.size() - 3)},
        {"random bytes", random},
        {"someone else's document", foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty photos folder, without the previous case's data file or
        // set-aside copies.
        QDir(photos).removeRecursively();
        QDir().mkpath(photos);
        writeBytes(dataFile(), c.bytes);

        // Reading leaves the damaged file where and as it is.
        auto browser = std::make_unique<TParamsLastUsed>(appData);
        // A damaged file still lets the folder open; it just yields no photographs.
        EXPECT_TRUE(browser->OpenDirectory(photos));
        EXPECT_FALSE(browser->ParamsForFileExists("E.CR2"));
        EXPECT_EQ(readAll(dataFile()), c.bytes);
        // Browsing makes no set-aside copy; a store does.
        EXPECT_FALSE(QFileInfo::exists(dataFile() + ".damaged"));

        // The first store keeps it aside, byte for byte, and starts a fresh file in the folder.
        auto m = makeMemory();
        // After the store, the damaged bytes sit under the .damaged suffix and a fresh, readable
        // file holds F.CR2.
        ASSERT_TRUE(editByHand(*m, photos + "F.CR2", 9));
        ASSERT_TRUE(QFileInfo(dataFile()).isFile());
        EXPECT_EQ(readAll(dataFile() + ".damaged"), c.bytes);
        auto again = std::make_unique<TParamsLastUsed>(appData);
        ASSERT_TRUE(again->OpenDirectory(photos));
        EXPECT_TRUE(again->ParamsForFileExists("F.CR2"));
        EXPECT_EQ(readAll(dataFile() + ".damaged"), c.bytes);

        // A second damaged file does not overwrite the first one kept aside.
        writeBytes(dataFile(), random);
        // The random bytes lose F.CR2. The Saved mark below is a store, so it keeps this new
        // damage under .damaged1 and leaves .damaged untouched.
        auto third = makeMemory();
        ASSERT_TRUE(third->OpenDirectory(photos));
        EXPECT_FALSE(third->ParamsForFileExists("F.CR2"));
        ASSERT_TRUE(third->SetSavedFlagForFile("F.CR2"));
        EXPECT_EQ(readAll(dataFile() + ".damaged"), c.bytes);
        EXPECT_EQ(readAll(dataFile() + ".damaged1"), random);
    }
}

TEST_F(ParamsLastUsed, DamagedFallbackAndSaveParamsFilesAreReplacedNotFatal)
{
    // Both application data files hold garbage, and the blocked folder file below forces stores
    // into the damaged fallback.
    QDir().mkpath(appData);
    writeBytes(fallbackFile(), "garbage garbage garbage");
    writeBytes(appData + "SaveParams.dat", "more garbage, longer than eight bytes");
    ASSERT_TRUE(QDir().mkpath(dataFile())); // forces the fallback
    auto m = makeMemory();
    ASSERT_TRUE(m->OpenDirectory(photos));
    // The bare name goes to the folder opened above; the store sets the damaged fallback aside as
    // .damaged and starts a new fallback.
    ASSERT_TRUE(editByHand(*m, "G.CR2", 4));
    EXPECT_TRUE(m->ParamsForFileExists("G.CR2"));
    EXPECT_EQ(readAll(fallbackFile() + ".damaged"), "garbage garbage garbage");

    // Garbage in the save parameters file reads as no parameters; the next write replaces it and
    // reads back equal.
    EXPECT_FALSE(m->ReadLastSaveParams());
    EXPECT_TRUE(m->WriteLastSaveParams(StandardAutoSaveState()));
    EXPECT_TRUE(m->ReadLastSaveParams() == StandardAutoSaveState());
}

TEST_F(ParamsLastUsed, AStoreWaitsForAHeldFileAndIsFoundAgain)
{
    auto editor = makeMemory();
    ASSERT_TRUE(editByHand(*editor, photos + "H.CR2", 1));

    // Another object holds the folder's file for a while (a store of its own): the edit waits
    // for it and lands in the folder's file, where a fresh object finds it.
    std::atomic<bool> held {false};
    // The thread opens the folder's file with OpenFile(false, false), the same call the holder
    // below uses to keep the file held, and keeps it open for 700 ms.
    std::thread other([&] {
        TProjectFile batch;
        batch.SetFileName(dataFile());
        batch.OpenFile(false, false);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        batch.CloseFile();
    });
    // The timer starts only once the file is held, so the measured wait covers most of the 700 ms.
    while (!held)
        std::this_thread::yield();
    QElapsedTimer t;
    t.start();
    // The bare name goes to the photos folder, which is current since the store of H.CR2.
    const bool stored = editByHand(*editor, "I.CR2", 2);
    const qint64 waited = t.elapsed();
    other.join();
    ASSERT_TRUE(stored);
    // The bound is 600 rather than 700 to allow for the time between held turning true and the
    // timer starting.
    EXPECT_GE(waited, 600);
    // A held file makes the store wait; it does not send the store to the fallback.
    EXPECT_FALSE(QFileInfo::exists(fallbackFile())); // nothing diverted

    auto fresh = makeMemory();
    ASSERT_TRUE(fresh->OpenDirectory(photos));
    EXPECT_TRUE(fresh->ParamsForFileExists("I.CR2"));
    TEditorParamState out;
    ASSERT_TRUE(storedInto(*fresh, "I.CR2", out));
    EXPECT_TRUE(out == handState(2));

    // Held past the whole wait: the store reports failure, claims no mark, and leaves nothing
    // that a later reader would miss or wrongly find.
    TProjectFile holder;
    holder.SetFileName(dataFile());
    ASSERT_TRUE(holder.OpenFile(false, false));
    // A 150 ms wait ends while holder still has the file, so this store must give up.
    editor->ProjectFileForTest().SetLockWaitMs(150);
    EXPECT_FALSE(editByHand(*editor, "J.CR2", 3));
    // The failed store leaves no edited mark in memory either.
    EXPECT_FALSE(editor->ParamsForFileExists("J.CR2"));
    holder.CloseFile();
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()));
    auto later = makeMemory();
    ASSERT_TRUE(later->OpenDirectory(photos));
    // Nothing of J.CR2 reached either file, while the earlier entries survive.
    EXPECT_FALSE(later->ParamsForFileExists("J.CR2"));
    EXPECT_TRUE(later->ParamsForFileExists("H.CR2"));
    EXPECT_TRUE(later->ParamsForFileExists("I.CR2"));
}

TEST_F(ParamsLastUsed, ReadersNeverMissStoredSettingsWhileWritersStore)
{
    // A folder of 40 photographs with stored turns, read by eight batch workers at once while
    // the editor keeps storing other photographs of the same folder.
    constexpr int kPhotos = 40;
    {
        // Setup stores P0 to P39, each with Brightness equal to its number.
        auto m = makeMemory();
        for (int i = 0; i < kPhotos; ++i)
            ASSERT_TRUE(editByHand(*m, photos + QStringLiteral("P%1.CR2").arg(i), i));
    }
    std::atomic<bool> stop {false};
    std::atomic<int> edits {0};
    // The editor stores Q0 to Q4 in turn, each time with a new Brightness, until the workers
    // finish.
    std::thread editor([&] {
        TParamsLastUsed m(appData);
        for (int i = 0; !stop; ++i) {
            if (m.SetParamsForFile(photos + QStringLiteral("Q%1.CR2").arg(i % 5), handState(1000 + i)))
                ++edits;
        }
    });
    std::atomic<int> missing {0}, wrong {0};
    std::vector<std::thread> workers;
    // Eight workers run five rounds each, and each round is a fresh object reading all 40
    // photographs, for 1600 checks. missing counts an entry not found or without state; wrong
    // counts a Brightness that differs from the photograph's number.
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                TParamsLastUsed batch(appData);
                batch.OpenDirectory(photos);
                for (int i = 0; i < kPhotos; ++i) {
                    const QString name = QStringLiteral("P%1.CR2").arg(i);
                    TEditorParamState out;
                    if (!batch.ParamsForFileExists(name) || !storedInto(batch, name, out))
                        ++missing;
                    else if (out.Brightness != i)
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    // The editor stops only after every reader has finished, so its stores overlap all the
    // reading.
    stop = true;
    editor.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(edits, 0);
    // Contention must not push any store into the fallback.
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()));
    auto check = makeMemory();
    ASSERT_TRUE(check->OpenDirectory(photos));
    // Checks at most five Q names, and none when no store succeeded.
    for (int i = 0; i < 5 && i < edits; ++i)
        EXPECT_TRUE(check->ParamsForFileExists(QStringLiteral("Q%1.CR2").arg(i)));
}

#ifndef Q_OS_WIN
TEST_F(ParamsLastUsed, TwoProcessesStoringAtOnceLoseNoEntry)
{
    // Each process stores its own photographs of the one folder, all at the same time; every
    // entry of both survives.
    constexpr int kEach = 15;
    // A pipe is the start gate: each child closes its own copy of the write end, then blocks in
    // read until the parent closes its copy, and read returns 0.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0) // the parent closing its end starts both at once
                _exit(3);
            // Each child gets its own object over the same application data folder and stores 15
            // photographs with its prefix.
            TParamsLastUsed m(appData);
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                if (!m.SetParamsForFile(photos + QStringLiteral("%1%2.CR2").arg(QLatin1String(prefix)).arg(i), handState(i)))
                    ++failures;
            }
            // _exit ends the child without the exit handlers and static destructors it shares with
            // the parent process; the status is 0 only when every store succeeded.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    // Both children must exit normally with status 0 before the file is read.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto m = makeMemory();
    ASSERT_TRUE(m->OpenDirectory(photos));
    // All 30 entries must be there with their own Brightness, so neither process's rewrite may
    // drop the other's entries.
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kEach; ++i) {
            const QString name = QStringLiteral("%1%2.CR2").arg(QLatin1String(prefix)).arg(i);
            TEditorParamState out;
            EXPECT_TRUE(m->ParamsForFileExists(name)) << name.toStdString();
            ASSERT_TRUE(storedInto(*m, name, out)) << name.toStdString();
            EXPECT_EQ(out.Brightness, i);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()));
}
#endif

TEST_F(ParamsLastUsed, ReadOnlyFolderIsReadInPlaceAndEditsGoToTheFallback)
{
    {
        auto m = makeMemory();
        ASSERT_TRUE(editByHand(*m, photos + "R1.CR2", 11));
        ASSERT_TRUE(editByHand(*m, photos + "R2.CR2", 12));
    }
    const QByteArray before = readAll(dataFile());
    const QStringList entriesBefore = QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString folder = QFileInfo(photos).absoluteFilePath();
    // The hook makes any path that starts with the photos folder's absolute path count as being on
    // read-only media.
    ExclusiveFile::setReadOnlyMediumForTest([folder](const QString& path) { return path.startsWith(folder); });
    struct Restore {
        // The destructor clears the hook even when an ASSERT leaves the test early, so later tests
        // see writable folders.
        ~Restore() { ExclusiveFile::setReadOnlyMediumForTest({}); }
    } restore;

    // A batch run and the command line read the folder's own stored settings.
    TParamsLastUsed batch(appData);
    ASSERT_TRUE(batch.OpenDirectory(photos));
    TEditorParamState out;
    ASSERT_TRUE(batch.ParamsForFileExists("R1.CR2"));
    ASSERT_TRUE(storedInto(batch, "R1.CR2", out));
    EXPECT_EQ(out.Brightness, 11);
    // A temporary object reads without opening the folder; InFallback false says the value came
    // from the folder's own file.
    const auto stored = TParamsLastUsed(appData).ReadStoredParams(photos + "R2.CR2");
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->InFallback);
    EXPECT_EQ(stored->State.Brightness, 12);
    EXPECT_FALSE(QFileInfo::exists(fallbackFile())); // reading made nothing anywhere

    // An edit there goes to the fallback, and is what every reader sees from then on.
    auto editor = makeMemory();
    // Edits in a read-only folder land in the fallback; the folder's data file and its list of
    // entries stay exactly as before.
    ASSERT_TRUE(editByHand(*editor, photos + "R1.CR2", 21));
    ASSERT_TRUE(editByHand(*editor, photos + "R3.CR2", 23));
    EXPECT_EQ(readAll(dataFile()), before);
    EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
    TParamsLastUsed reader(appData);
    ASSERT_TRUE(reader.OpenDirectory(photos));
    // R1 and R3 come from the fallback and R2 from the folder's file, both for the folder reader
    // and for ReadStoredParams.
    for (const auto& [name, brightness] : {std::pair {"R1.CR2", 21}, {"R2.CR2", 12}, {"R3.CR2", 23}}) {
        ASSERT_TRUE(storedInto(reader, name, out)) << name;
        EXPECT_EQ(out.Brightness, brightness) << name;
        const auto s = TParamsLastUsed(appData).ReadStoredParams(photos + name);
        ASSERT_TRUE(s.has_value()) << name;
        EXPECT_EQ(s->State.Brightness, brightness) << name;
    }

    // Writable again: the next store takes the fallback's photographs home.
    ExclusiveFile::setReadOnlyMediumForTest({});
    auto later = makeMemory();
    // Storing R2 in the now writable folder also writes R1 and R3 from the fallback into the
    // folder's file.
    ASSERT_TRUE(editByHand(*later, photos + "R2.CR2", 32));
    inspect(dataFile(), [](TProjectFile& f) {
        TElementDocXML* dir = f.GetElementXML("CurrentDirectory");
        for (const auto& [name, brightness] : {std::pair {"R1.CR2", 21}, {"R2.CR2", 32}, {"R3.CR2", 23}}) {
            TElementDocXML* photo = f.GetElementXML(name, dir);
            ASSERT_NE(photo, nullptr) << name;
            EXPECT_EQ(f.ReadInteger(photo, "Brightness", -1), brightness) << name;
        }
    });
    // Afterwards the fallback holds no element for the folder.
    inspect(fallbackFile(), [&](TProjectFile& f) {
        EXPECT_EQ(f.GetElementXML(TParamsLastUsed::FolderKey(photos)), nullptr);
    });
}

TEST_F(ParamsLastUsed, FoldersDifferingInLetterCaseAreTwoFoldersWhereTheFileSystemSaysSo)
{
    const QString upper = tmp.path() + "/Case/";
    const QString lower = tmp.path() + "/case/";
    ASSERT_TRUE(QDir().mkpath(upper));
    // The test needs two distinct folders; it is skipped when the second cannot be made or
    // resolves to the first.
    if (!QDir().mkpath(lower) || QFileInfo(upper).canonicalFilePath() == QFileInfo(lower).canonicalFilePath())
        GTEST_SKIP() << "this file system ignores letter case: one folder";
    auto m = makeMemory();
    ASSERT_TRUE(editByHand(*m, upper + "U.CR2", 1));
    ASSERT_TRUE(editByHand(*m, lower + "L.CR2", 2));
    // The current folder follows the latest store, here the lower-case one.
    EXPECT_EQ(m->Directory(), QDir::toNativeSeparators(lower));
    // Each folder's data file holds its own photograph and not the other's.
    for (const auto& [dir, mine, other] : {std::tuple {upper, "U.CR2", "L.CR2"}, {lower, "L.CR2", "U.CR2"}}) {
        inspect(dir + "ZelmarRAWParams.dat", [&](TProjectFile& f) {
            TElementDocXML* d = f.GetElementXML("CurrentDirectory");
            EXPECT_NE(f.GetElementXML(mine, d), nullptr) << mine;
            EXPECT_EQ(f.GetElementXML(other, d), nullptr) << other;
        });
    }
}

TEST_F(ParamsLastUsed, FolderMarksFollowTheDocumentRules)
{
    // Opening a folder reads the marks from the file's text without building the document; they
    // must be what the document says.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Parameters>"
        "<Other><Z.CR2><Edited>-1</Edited></Z.CR2></Other>"
        "<CurrentDirectory>"
        "<A.CR2><Saved>-1</Saved><Edited>0</Edited></A.CR2>"
        "<B.CR2><SAVED>1</SAVED><Saved>0</Saved></B.CR2>"           // the first, any A-Z case
        "<C.CR2><Edited>0<X>1</X>-1</Edited></C.CR2>"               // the last text of the element
        "<D.CR2><Other><Saved>-1</Saved><Edited>-1</Edited></Other></D.CR2>" // not a direct child
        "<E&lt;1.CR2><Edited>true</Edited></E&lt;1.CR2>"            // escaped name
        "<F.CR2><Edited><![CDATA[-1]]></Edited><Saved>yes</Saved></F.CR2>"
        "<G.CR2>\n  <Edited> </Edited></G.CR2>"                      // blank text is no text
        "</CurrentDirectory>"
        "<CurrentDirectory><H.CR2><Edited>-1</Edited></H.CR2></CurrentDirectory>" // only the first
        "</Parameters><I.CR2><Edited>-1</Edited></I.CR2>");
    // The text goes in as a hand-made block instead of through TProjectFile, so the file holds
    // forms this program never writes.
    const QByteArray bytes = blockBytes(text);
    writeBytes(dataFile(), bytes);

    struct Case {
        const char* photo;
        bool saved, edited;
    };
    // The expected marks follow the comments in the text. F.CR2 counts as edited, but its Saved of
    // yes does not count, while the Edited of true for E<1.CR2 does. H.CR2, I.CR2 and Z.CR2 lie
    // outside the first CurrentDirectory.
    const Case cases[] = {{"A.CR2", true, false}, {"B.CR2", true, false}, {"C.CR2", false, true},
        {"D.CR2", false, false}, {"E<1.CR2", false, true}, {"F.CR2", false, true}, {"G.CR2", false, false},
        {"H.CR2", false, false}, {"I.CR2", false, false}, {"Z.CR2", false, false}};
    // The browser answers from its quick read of the text; document, read whole, is the reference
    // each answer must match.
    TParamsLastUsed browser(appData);
    ASSERT_TRUE(browser.OpenDirectory(photos));
    TProjectFile document;
    document.SetFileName(dataFile());
    ASSERT_TRUE(document.OpenFile(true, false));
    TElementDocXML* folder = document.GetElementXML("CurrentDirectory");
    ASSERT_NE(folder, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        EXPECT_EQ(browser.IsFileWasSaved(c.photo), c.saved);
        EXPECT_EQ(browser.ParamsForFileExists(c.photo), c.edited);
        // The same as the document read whole.
        TElementDocXML* photo = document.GetElementXML(c.photo, folder);
        EXPECT_EQ(photo ? document.ReadBoolean(photo, "Saved", false) : false, c.saved);
        EXPECT_EQ(photo ? document.ReadBoolean(photo, "Edited", false) : false, c.edited);
    }
}

TEST_F(ParamsLastUsed, ReadStoredParamsChangesNothing)
{
    auto m = makeMemory();
    ASSERT_TRUE(editByHand(*m, photos + "K.CR2", 12));
    ASSERT_TRUE(m->SetSavedFlagForFile("K.CR2"));
    m.reset();
    const QByteArray before = readAll(dataFile());
    // A const object can read: ReadStoredParams takes a full path and needs no open folder.
    const TParamsLastUsed reader(appData);
    const auto stored = reader.ReadStoredParams(photos + "K.CR2");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->PresetID, "__DKDefaultPreset_USER");
    // Edited, Saved and the state all come from the one entry, since K.CR2 was both edited and
    // marked saved.
    EXPECT_TRUE(stored->Edited);
    EXPECT_TRUE(stored->Saved);
    EXPECT_TRUE(stored->HasState);
    EXPECT_FALSE(stored->InFallback);
    EXPECT_TRUE(stored->State == handState(12));
    EXPECT_FALSE(reader.ReadStoredParams(photos + "L.CR2").has_value());
    // Reading left the folder's file exactly as it was, byte for byte.
    EXPECT_EQ(readAll(dataFile()), before);

    // A folder whose own file is in the way is read from the fallback.
    const QString other = tmp.path() + "/Other/";
    // A directory under the data file's name sends M.CR2's store to the fallback, where the same
    // reader finds it.
    ASSERT_TRUE(QDir().mkpath(other + "ZelmarRAWParams.dat"));
    auto w = makeMemory();
    ASSERT_TRUE(editByHand(*w, other + "M.CR2", 13));
    const auto fromFallback = reader.ReadStoredParams(other + "M.CR2");
    ASSERT_TRUE(fromFallback.has_value());
    EXPECT_TRUE(fromFallback->InFallback);
    EXPECT_EQ(fromFallback->State.Brightness, 13);
}

// A store rewrites the photograph's element in the file's text instead of the whole document:
// the file must come out as the document's own rewrite would leave it, to the byte for a file
// this program wrote, and as the same document for any other.
TEST_F(ParamsLastUsed, AStoreLeavesTheFileAsTheDocumentsRewriteWould)
{
    // What the document's way makes of Original after storing State for Photo.
    auto expected = [&](const QByteArray& original, const QString& photo, const TEditorParamState& state) {
        // Applies the store the document's way to a copy: find or add the photograph under
        // CurrentDirectory, write PresetID, Edited and the state, then flush and read the bytes
        // back.
        const QString path = tmp.path() + "/expected.dat";
        writeBytes(path, original);
        TProjectFile f;
        f.SetFileName(path);
        EXPECT_TRUE(f.OpenFile(false, false));
        TElementDocXML* folder = f.GetElementXML("CurrentDirectory");
        TElementDocXML* element = f.GetElementXML(photo, folder);
        if (!element)
            element = f.AddElementXML(photo, folder);
        f.WriteString(element, "PresetID", PresetIdUser());
        f.WriteBoolean(element, "Edited", true);
        WriteEditorState(state, &f, element);
        f.FlushXML(true);
        f.CloseFile();
        return readAll(path);
    };
    // Compares documents instead of bytes; an unreadable file gives an empty string.
    auto documentText = [](const QString& path) {
        TProjectFile f;
        f.SetFileName(path);
        return f.OpenFile(true, false) ? f.XML().AsString() : QString();
    };

    // A file as this program writes it.
    {
        // A file of 40 photographs as this program writes them, every third one (P0, P3 up to P39)
        // also marked Saved.
        TProjectFile f;
        f.SetFileName(dataFile());
        ASSERT_TRUE(f.OpenFile(false, true));
        TElementDocXML* dir = f.AddElementXML("CurrentDirectory", f.AddElementXML("Parameters"));
        for (int i = 0; i < 40; ++i) {
            TElementDocXML* photo = f.AddElementXML(QStringLiteral("P%1.CR2").arg(i), dir);
            f.WriteString(photo, "PresetID", PresetIdUser());
            f.WriteBoolean(photo, "Edited", true);
            WriteEditorState(handState(i), &f, photo);
            if (i % 3 == 0)
                f.WriteBoolean(photo, "Saved", true);
        }
        f.FlushXML(true);
        f.CloseFile();
    }
    // The first, a middle and the last photograph, and a new one whose name needs escaping; each
    // store starts from the file the previous one left.
    for (const char* photo : {"P0.CR2", "P17.CR2", "P39.CR2", "New <1>.CR2"}) {
        SCOPED_TRACE(photo);
        // before is read again in each round, so the expectation starts from the same bytes as the
        // store.
        const QByteArray before = readAll(dataFile());
        auto m = makeMemory();
        ASSERT_TRUE(m->SetParamsForFile(photos + photo, handState(77)));
        EXPECT_EQ(readAll(dataFile()), expected(before, photo, handState(77)));
    }

    // A file with what this program never writes (CDATA, escaped and blank-led names, a second
    // folder element): the same document as the document's way gives.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Parameters>"
        "<CurrentDirectory>"
        "<A.CR2><Saved>-1</Saved><Edited><![CDATA[<-1>]]></Edited></A.CR2>"
        "<E&lt;1.CR2><Edited>true</Edited></E&lt;1.CR2>"
        "<G.CR2>\n  <Edited> </Edited></G.CR2>"
        "</CurrentDirectory>"
        "<CurrentDirectory><H.CR2><Edited>-1</Edited></H.CR2></CurrentDirectory>"
        "</Parameters>");
    // Here every photograph starts from the same hand-made bytes, and only the documents are
    // compared, not the bytes.
    const QByteArray bytes = blockBytes(text);
    for (const char* photo : {"E<1.CR2", "G.CR2", "H.CR2", "A.CR2"}) {
        SCOPED_TRACE(photo);
        writeBytes(dataFile(), bytes);
        auto m = makeMemory();
        ASSERT_TRUE(m->SetParamsForFile(photos + photo, handState(5)));
        const QString path = tmp.path() + "/expected.dat";
        writeBytes(path, expected(bytes, photo, handState(5)));
        EXPECT_EQ(documentText(dataFile()), documentText(path));
        // The stored state also reads back through the memory object.
        EXPECT_TRUE(m->GetParamsForFile(photos + photo)->State == handState(5));
    }
}

// ReadStoredParams reads a data file once per version of it, and follows every new version.
TEST_F(ParamsLastUsed, ReadStoredParamsFollowsTheFile)
{
    // One reader across all the stores must pick up each new version of the folder's file instead
    // of returning what it read before.
    const TParamsLastUsed reader(appData);
    auto m = makeMemory();
    ASSERT_TRUE(editByHand(*m, photos + "K.CR2", 12));
    EXPECT_EQ(reader.ReadStoredParams(photos + "K.CR2")->State.Brightness, 12);
    // N.CR2 is absent in the first version and present after the next stores.
    EXPECT_FALSE(reader.ReadStoredParams(photos + "N.CR2").has_value());
    ASSERT_TRUE(editByHand(*m, photos + "K.CR2", 14));
    ASSERT_TRUE(editByHand(*m, photos + "N.CR2", 3));
    EXPECT_EQ(reader.ReadStoredParams(photos + "K.CR2")->State.Brightness, 14);
    EXPECT_EQ(reader.ReadStoredParams(photos + "N.CR2")->State.Brightness, 3);
    // Another folder's file, and back.
    const QString other = tmp.path() + "/Other/";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(editByHand(*m, other + "K.CR2", 40));
    // Reading another folder's file and then the first one again still gives the first folder's
    // latest value.
    EXPECT_EQ(reader.ReadStoredParams(other + "K.CR2")->State.Brightness, 40);
    EXPECT_EQ(reader.ReadStoredParams(photos + "K.CR2")->State.Brightness, 14);
}

TEST_F(ParamsLastUsed, LastSaveParameters)
{
    auto m = makeMemory();
    // With no save parameters file yet, nothing is read.
    EXPECT_FALSE(m->ReadLastSaveParams());
    TSaveParamState s = StandardAutoSaveState();
    s.ImgFormat = ifPNG;
    s.SizeSetPixels = true;
    s.SizePixels = {1920, 1080};
    // Three writes of the same parameters still leave one root with 11 children.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m->WriteLastSaveParams(s));
    inspect(appData + "SaveParams.dat", [](TProjectFile& f) {
        TElementDocXML* root = f.GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Name(), "LastSaveParameters");
        EXPECT_EQ(root->Count(), 11);
    });
    auto restarted = makeMemory();
    const std::optional<TSaveParamState> read = restarted->ReadLastSaveParams();
    ASSERT_TRUE(read);
    // A fresh object reads back parameters equal to those written.
    EXPECT_TRUE(*read == s);
}

TEST_F(ParamsLastUsed, FolderKeyAndFullPaths)
{
#ifndef Q_OS_WIN
    struct Case {
        const char* dir;
        const char* key;
    };
    // A trailing delimiter does not change the key: /photos/ and /photos give the same one.
    for (const Case c : {Case {"/photos/", "69916402596edbef3e433e98fee50966"},
                         {"/photos", "69916402596edbef3e433e98fee50966"},
                         {"/", "6666cd76f96956469e7be39d750cc7d9"},
                         {"/фото/", "b5915bfc4bd7ad8e22609ae514e067b9"}, // "/????"
                         {"/data/Photos 2024/", "5fab0d681c6d2a898b5a6fa8214457b8"}})
        EXPECT_EQ(TParamsLastUsed::FolderKey(QString::fromUtf8(c.dir)), c.key) << c.dir;
    // Outside Windows, a path starting with / is full, while a bare name and a drive-letter path
    // are not.
    EXPECT_TRUE(TParamsLastUsed::IsFullPath("/a/IMG_1.CR2"));
    EXPECT_FALSE(TParamsLastUsed::IsFullPath("IMG_1.CR2"));
    EXPECT_FALSE(TParamsLastUsed::IsFullPath("D:\\Photos\\IMG_1.CR2"));
#else
    // On Windows a drive-letter path is full, while a path starting with two backslashes is not.
    EXPECT_TRUE(TParamsLastUsed::IsFullPath("D:\\Photos\\IMG_1.CR2"));
    EXPECT_FALSE(TParamsLastUsed::IsFullPath("\\\\server\\share\\IMG_1.CR2"));
#endif
}
