/*
 * Tests the preset list, which reads a folder of .dkpf files into entries between the standard
 * "Авто" (first) and "Пользовательский" (last), and writes, names, finds and deletes user presets.
 * Preset files are written through TProjectFile and WriteEditorState as the program does, and the
 * list is then built with Init. Dialogs and combo boxes come from FakePresetViews: it hands out
 * queued names and answers and records each message, combo item, selection and handler run. The
 * gtest fixture gives every test its own temporary folder and a fresh TPresets, so no test sees
 * another's files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FakePresetViews.h"
#include "state/ParamStateXML.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"

using namespace dravik::state;
using dravik::state::test::FakePresetViews;

namespace {

// The tests tell presets apart by brightness alone, so FindByState and the duplicate-settings
// question match two of these states only when their brightness values are equal.
TEditorParamState editorState(int brightness)
{
    TEditorParamState s;
    s.Levels = dravik::imaging::TLevelsParams();
    s.Brightness = brightness;
    return s;
}

// Writes a preset file the way the program does.
void writePreset(const QString& path, const QString& name, int brightness, bool standard = false)
{
    TProjectFile f;
    f.SetFileName(path);
    // A fatal assertion here returns only from this helper, not from the calling test, so a failed
    // open shows up later as a missing or unreadable preset.
    ASSERT_TRUE(f.OpenFile(false, true));
    TElementDocXML* root = f.AddElementXML(QStringLiteral("Parameters"));
    f.WriteBoolean(root, QStringLiteral("IsStandard"), standard);
    // A null name leaves the DisplayedName element out entirely, which is how a file with no
    // displayed name is produced.
    if (!name.isNull())
        f.WriteString(root, QStringLiteral("DisplayedName"), name);
    WriteEditorState(editorState(brightness), &f, root);
    f.FlushXML(true);
    f.CloseFile();
}

// Walks the entries in index order, so the result shows the whole list order, standard entries
// included.
QStringList displayedNames(const TPresets& p)
{
    QStringList names;
    for (int i = 0; i < p.Count(); ++i)
        names << p.Entry(i)->DisplayedName;
    return names;
}

class Presets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + "/Presets/";
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    // Hidden files are counted too, so a leftover file could not slip past the one-file-per-preset
    // check.
    QStringList presetFiles() const { return QDir(dir).entryList({"*.dkpf"}, QDir::Files | QDir::Hidden); }

    QTemporaryDir tmp;
    QString dir;
    FakePresetViews host;
    TPresets presets;
};

} // namespace

TEST_F(Presets, FreshListHoldsTheTwoStandardEntriesWithAutoSelected)
{
    presets.Init(dir, ptEditor);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_TRUE(host.editorCombo.items.isEmpty()); // the list shows itself only when asked
    // Filling the combo with a selection sets its index and runs its change handler once with that
    // index.
    presets.UpdatePresetsList(&host.editorCombo, 0);
    EXPECT_EQ(host.editorCombo.items, (QStringList {"Авто", "Пользовательский"}));
    EXPECT_EQ(host.editorCombo.index, 0);
    // The change handler ran once with the selection; refilling without one selects nothing.
    ASSERT_EQ(host.editorCombo.handlerRuns, (std::vector<int> {0}));
    // Index -1 clears the selection without running the handler, and a null combo is ignored, so
    // only the runs for 0 and 1 are recorded.
    presets.UpdatePresetsList(&host.editorCombo, 1);
    presets.UpdatePresetsList(&host.editorCombo, -1);
    presets.UpdatePresetsList(nullptr, 0);
    EXPECT_EQ(host.editorCombo.handlerRuns, (std::vector<int> {0, 1}));
    EXPECT_EQ(host.editorCombo.index, -1);
    EXPECT_EQ(host.editorCombo.items, (QStringList {"Авто", "Пользовательский"}));
    EXPECT_TRUE(presets.Entry(0)->IsStandard);
    EXPECT_TRUE(presets.Entry(1)->IsStandard);
    EXPECT_EQ(presets.Entry(2), nullptr);
    EXPECT_EQ(presets.Entry(-1), nullptr);
    // Standard entries have fixed IDs, while a user preset's ID is its file name (see index 3
    // below).
    EXPECT_EQ(presets.GetPresetID(0), "__DKDefaultPreset_AUTO");
    EXPECT_EQ(presets.GetPresetID(1), "__DKDefaultPreset_USER");

    TPresets save;
    // A save-type list starts with the same two standard entries, and the "Авто" entry holds the
    // standard auto save state.
    save.Init(tmp.path() + "/none/", ptSave); // a missing directory is just empty
    save.UpdatePresetsList(&host.saveCombo, 0);
    EXPECT_EQ(displayedNames(save), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_TRUE(save.Entry(0)->ParamsSave == StandardAutoSaveState());
    EXPECT_EQ(save.Entry(0)->ParamsType, ptEditor); // standard entries keep type 0
    EXPECT_EQ(host.saveCombo.index, 0);
    EXPECT_EQ(save.FindByState(StandardAutoSaveState()), 0);
    EXPECT_EQ(save.FindByState(TSaveParamState()), 1); // all zero, like "Пользовательский"
}

TEST_F(Presets, DirectoryIsReadInFileNameOrderAndBadFilesAreSkipped)
{
    // Five .dkpf files give only four middle entries, so one file is skipped and one shows as
    // "Ошибка чтения". The .txt copy holds a valid preset but must not appear, so only the
    // extension decides what is read.
    writePreset(dir + "100.dkpf", "Сто", 100);
    writePreset(dir + "20.dkpf", "Двадцать", 20);
    writePreset(dir + "a_b.dkpf", QString(), 5); // no DisplayedName
    writePreset(dir + "7.dkpf", "Shipped", 7, true);
    {
        QFile bad(dir + "50.dkpf");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is no preset at all, just some bytes");
    }
    QFile::copy(dir + "20.dkpf", dir + "ignored.txt");

    presets.Init(dir, ptEditor);
    // The expected order puts the file marked standard right after "Авто", and 20.dkpf before
    // 100.dkpf.
    EXPECT_EQ(displayedNames(presets),
              (QStringList {"Авто", "Shipped", "Двадцать", "Сто", "Ошибка чтения", "Пользовательский"}));
    EXPECT_EQ(presets.Entry(2)->FileName, "20.dkpf");
    EXPECT_EQ(presets.Entry(2)->ParamsEditor.Brightness, 20);
    EXPECT_EQ(presets.Entry(3)->ParamsType, ptEditor);
    EXPECT_TRUE(presets.Entry(1)->IsStandard);
    EXPECT_EQ(presets.GetPresetID(3), "100.dkpf");

    // A standard preset file can be neither deleted nor taken by name.
    presets.Delete(1);
    EXPECT_TRUE(QFileInfo::exists(dir + "7.dkpf"));
    // Latin letter case is ignored when names are compared, so "shipped" clashes with the standard
    // "Shipped". After the Cancel answer, CreateAndSave gives -1 after a single message.
    host.names = {"shipped", QString()};
    host.answers = {DialogAnswer::Cancel};
    EXPECT_EQ(presets.CreateAndSave(host.editor, host), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, TPresets::MsgStandardName());
}

TEST_F(Presets, FindAndDelete)
{
    writePreset(dir + "1.dkpf", "Portrait", 1);
    writePreset(dir + "2.dkpf", "Пейзаж", 2);
    presets.Init(dir, ptEditor);
    // Latin letter case is ignored here and for file names below, unlike the Cyrillic case.
    EXPECT_EQ(presets.FindByName("portrait"), 1);
    EXPECT_EQ(presets.FindByName("авто"), -1); // Cyrillic letter case counts
    EXPECT_EQ(presets.FindByName("Авто"), 0);
    EXPECT_EQ(presets.FindByName("пейзаж"), -1);
    EXPECT_EQ(presets.FindByName(""), -1);
    EXPECT_EQ(presets.FindByFileName("2.DKPF"), 2);
    EXPECT_EQ(presets.FindByFileName(""), -1);

    EXPECT_EQ(presets.FindByState(editorState(2)), 2);
    EXPECT_EQ(presets.FindByState(editorState(3)), -1);

    // Deleting index 0 or the last standard entry does nothing, and an index out of range is
    // ignored, so the count stays at 4.
    presets.Delete(0);
    presets.Delete(3);
    presets.Delete(17);
    EXPECT_EQ(presets.Count(), 4);
    // Deleting a user preset removes both its entry and its file.
    presets.Delete(1);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пейзаж", "Пользовательский"}));
    EXPECT_FALSE(QFileInfo::exists(dir + "1.dkpf"));
    ASSERT_TRUE(QFile::remove(dir + "2.dkpf"));
    presets.Delete(1); // the file is gone already: the entry just goes
    EXPECT_EQ(presets.Count(), 2);
}

// The delete button of either list: one question, then the preset and its file go; a standard
// preset is never asked about.
TEST_F(Presets, DeleteConfirmedAsksOnce)
{
    writePreset(dir + "1.dkpf", "Portrait", 1);
    presets.Init(dir, ptEditor);
    // A standard name or an unknown name returns false before any question is asked.
    EXPECT_FALSE(presets.DeleteConfirmed("Авто", host));
    EXPECT_FALSE(presets.DeleteConfirmed("Нет такого", host));
    EXPECT_TRUE(host.messages.empty());

    host.answers = {DialogAnswer::No};
    // "No" keeps the preset after the single question, so the count stays at three.
    EXPECT_FALSE(presets.DeleteConfirmed("Portrait", host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("Вы действительно хотите удалить пресет \"Portrait\"?"));
    EXPECT_EQ(host.messages[0].caption, QStringLiteral("Подтвердите удаление"));
    EXPECT_EQ(host.messages[0].buttons, DialogButtons::YesNo);
    EXPECT_EQ(presets.Count(), 3);

    host.answers = {DialogAnswer::Yes};
    // The name is looked up without Latin case, so "portrait" finds "Portrait".
    EXPECT_TRUE(presets.DeleteConfirmed("portrait", host));
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_FALSE(QFileInfo::exists(dir + "1.dkpf"));
}

TEST_F(Presets, CreateAndSaveStoresANewFileBeforeTheUserEntry)
{
    presets.Init(dir, ptEditor);
    host.names = {"Мой пресет"};
    // The new preset goes in just before "Пользовательский", so with an empty folder it gets index
    // 1.
    ASSERT_EQ(presets.CreateAndSave(editorState(42), host), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Мой пресет", "Пользовательский"}));
    EXPECT_FALSE(EditorStatesDiffer(presets.Entry(1)->ParamsEditor, editorState(42)));
    const QString file = presets.Entry(1)->FileName;
    EXPECT_TRUE(QFileInfo(dir + file).isFile());
    EXPECT_TRUE(file.endsWith(".dkpf"));
    EXPECT_EQ(presets.GetPresetID(1), file);

    // The file holds the root "Parameters" with IsStandard and DisplayedName first.
    TProjectFile f;
    f.SetFileName(dir + file);
    ASSERT_TRUE(f.OpenFile(true, false));
    TElementDocXML* root = f.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Parameters");
    EXPECT_EQ(root->Element(0)->Name(), "IsStandard");
    EXPECT_EQ(root->Element(0)->Text(), "0");
    EXPECT_EQ(root->Element(1)->Name(), "DisplayedName");
    EXPECT_EQ(root->Element(1)->Text(), "Мой пресет");
    // The editor state's elements follow the two header elements, starting with HalfSize.
    EXPECT_EQ(root->Element(2)->Name(), "HalfSize");
    f.CloseFile();

    // It reads back into another list after a restart.
    TPresets reloaded;
    reloaded.Init(dir, ptEditor);
    ASSERT_EQ(reloaded.Count(), 3);
    EXPECT_FALSE(EditorStatesDiffer(reloaded.Entry(1)->ParamsEditor, editorState(42)));
}

// Each case starts from a clean folder holding only "Portrait" (brightness 1). Names feed the name
// prompt in order, and answers feed the dialogs in order. For example, "same name, No asks again"
// first gives "Portrait", which draws MsgOverwrite. "No" then asks for a name again, and "Other"
// is stored at index 2, between "Portrait" and "Пользовательский".
TEST_F(Presets, CreateAndSaveQuestions)
{
    struct Case {
        const char* name;
        std::deque<QString> names;
        std::deque<DialogAnswer> answers;
        int currentBrightness;
        bool result;
        QStringList expectedNames;
        std::vector<QString> messages;
    };
    const QString std_ = TPresets::MsgStandardName();
    const QString dup = TPresets::MsgDuplicate();
    const QString over = TPresets::MsgOverwrite("Portrait");
    const Case cases[] = {
        {"cancelled at once", {QString()}, {}, 9, false, {"Авто", "Portrait", "Пользовательский"}, {}},
        {"standard name, OK, then another name",
         {"Пользовательский", "Новый"}, {DialogAnswer::Ok}, 9, true,
         {"Авто", "Portrait", "Новый", "Пользовательский"}, {std_}},
        {"Cyrillic letter case differs: no standard name", {"АВТО"}, {}, 9, true,
         {"Авто", "Portrait", "АВТО", "Пользовательский"}, {}},
        {"standard name, Cancel", {"Авто"}, {DialogAnswer::Cancel}, 9, false,
         {"Авто", "Portrait", "Пользовательский"}, {std_}},
        {"same name, Yes replaces", {"portrait"}, {DialogAnswer::Yes}, 9, true,
         {"Авто", "portrait", "Пользовательский"}, {TPresets::MsgOverwrite("portrait")}},
        {"same name, No asks again", {"Portrait", "Other"}, {DialogAnswer::No}, 9, true,
         {"Авто", "Portrait", "Other", "Пользовательский"}, {over}},
        {"same name, Cancel", {"Portrait"}, {DialogAnswer::Cancel}, 9, false,
         {"Авто", "Portrait", "Пользовательский"}, {over}},
        {"same settings, Yes renames", {"Renamed"}, {DialogAnswer::Yes}, 1, true,
         {"Авто", "Renamed", "Пользовательский"}, {dup}},
        {"same settings, No", {"Renamed"}, {DialogAnswer::No}, 1, false,
         {"Авто", "Portrait", "Пользовательский"}, {dup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is wiped so files made by earlier cases cannot change this case's list or
        // file count.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        writePreset(dir + "1.dkpf", "Portrait", 1);
        FakePresetViews h;
        TPresets p;
        p.Init(dir, ptEditor);
        h.names = c.names;
        h.answers = c.answers;
        // A brightness of 1 matches "Portrait", which raises the duplicate-settings question; 9
        // matches nothing.
        h.editor = editorState(c.currentBrightness);
        const int made = p.CreateAndSave(h.editor, h);
        EXPECT_EQ(made >= 0, c.result);
        EXPECT_EQ(displayedNames(p), c.expectedNames);
        ASSERT_EQ(h.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(h.messages[i].text, c.messages[i]);
            const bool duplicate = c.messages[i] == dup;
            // Only the duplicate-settings question has its own caption; every name conflict shares
            // the other.
            EXPECT_EQ(h.messages[i].caption, duplicate ? "Дублирующиеся параметры" : "Конфликт названий");
        }
        // Exactly one file per user preset: a replaced preset's file is gone, never rewritten.
        const QStringList files = presetFiles();
        // Only user presets have files in the folder, so the two standard entries are left out of
        // the count.
        EXPECT_EQ(files.size(), p.Count() - 2);
        for (int i = 1; i + 1 < p.Count(); ++i)
            EXPECT_TRUE(files.contains(p.Entry(i)->FileName));
        // A successful case that ends with one user preset has replaced or renamed "Portrait". Its
        // old file must be gone even in the rename case, so renaming writes a new file.
        if (c.result && c.expectedNames.size() == 3) {
            EXPECT_FALSE(files.contains("1.dkpf"));
        }
        if (c.result) {
            ASSERT_NE(p.Entry(made), nullptr);
            // The entry made always sits just before "Пользовательский", so its name is the last
            // but one.
            EXPECT_EQ(p.Entry(made)->DisplayedName, c.expectedNames[c.expectedNames.size() - 2]);
        }
    }
}

TEST_F(Presets, MessageDetailsAndEqualStandardStateAsksNothing)
{
    presets.Init(dir, ptEditor);
    host.editor = TEditorParamState(); // all zero, like "Пользовательский"
    host.names = {"Авто", "Ноль"};
    host.answers = {DialogAnswer::Ok};
    // "Авто" is rejected with Ok and "Ноль" is then accepted. The zero state equals
    // "Пользовательский", yet only the name message appears, so the settings check asks nothing
    // about standard entries.
    ASSERT_GE(presets.CreateAndSave(host.editor, host), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              QString::fromUtf8("Введенное название уже используется стандартным пресетом.\r\nПожалуйста, введите другое название."));
    EXPECT_EQ(host.messages[0].icon, DialogIcon::Information);
    EXPECT_EQ(host.messages[0].buttons, DialogButtons::OkCancel);
    EXPECT_EQ(TPresets::MsgOverwrite("X"), QString::fromUtf8("Пресет с названием X уже существует.\r\nПерезаписать?"));
    EXPECT_EQ(TPresets::MsgDuplicate(), QString::fromUtf8("Пресет с такими настройками уже существует.\r\nПереименовать?"));
    EXPECT_EQ(host.nameAsks, 2);
}

TEST_F(Presets, FailedWriteLeavesNeitherEntryNorFile)
{
    presets.Init(dir, ptEditor);
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(QFile(tmp.path() + "/Presets").open(QIODevice::WriteOnly)); // a file where the folder was
    host.names = {"X"};
    // The write failure comes out as an exception, and the list still holds only the standard
    // entries, so no half-made entry remains.
    EXPECT_THROW(presets.CreateAndSave(host.editor, host), ProjectFileError);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
}

TEST_F(Presets, WriteToFileWithAPathOrIntoAMissingFolder)
{
    presets.Init(dir, ptEditor);
    // An explicit path replaces the file there.
    writePreset(dir + "old.dkpf", "Old", 1);
    // The new entry is written to an explicit path that already holds a preset. After reloading,
    // "Old" is gone and that file now carries "Given".
    presets.Entry(presets.Add())->DisplayedName = "Given";
    ASSERT_TRUE(presets.WriteToFile(presets.Count() - 1, dir + "old.dkpf"));
    EXPECT_EQ(presets.Entry(presets.Count() - 1)->FileName, "old.dkpf");
    TPresets check;
    check.Init(dir, ptEditor);
    EXPECT_EQ(check.FindByName("Old"), -1);
    EXPECT_EQ(check.FindByFileName("old.dkpf"), check.FindByName("Given"));

    // A path that cannot be cleared is refused, and nothing is appended.
    ASSERT_TRUE(QDir().mkpath(dir + "busy.dkpf/inside"));
    const int count = presets.Count();
    // Index -1 asks for a new entry. Here the path is a folder that is not empty, so the call
    // returns false and the folder survives.
    EXPECT_FALSE(presets.WriteToFile(-1, dir + "busy.dkpf"));
    EXPECT_EQ(presets.Count(), count);
    EXPECT_TRUE(QFileInfo(dir + "busy.dkpf/inside").isDir());

    // A new entry whose file cannot be created is not left behind.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    // With the preset folder gone, writing a new entry throws, and the count is unchanged.
    EXPECT_THROW(presets.WriteToFile(-1), ProjectFileError);
    EXPECT_EQ(presets.Count(), count);
    // An index out of range returns false instead of throwing.
    EXPECT_FALSE(presets.WriteToFile(count + 5));
}

TEST_F(Presets, NewFileNamesAreFreshNumbers)
{
    const QString a = TPresets::NewPresetFileName(dir);
    EXPECT_TRUE(a.endsWith(".dkpf"));
    bool digits = true;
    // chopped(5) strips ".dkpf", leaving only the part that must be digits.
    for (QChar c : a.chopped(5))
        digits = digits && c.isDigit();
    EXPECT_TRUE(digits) << a.toStdString();
    // The minimum of 10 + 1 + 5 = 16 characters means at least 11 digits before the extension.
    EXPECT_GE(a.size(), 10 + 1 + 5);
}
