#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FakeStateHost.h"
#include "state/ParamStateXML.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"

using namespace dravik::state;
using dravik::state::test::FakeStateHost;

namespace {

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
    ASSERT_TRUE(f.OpenFile(false, true));
    TElementDocXML* root = f.AddElementXML(QStringLiteral("Parameters"));
    f.WriteBoolean(root, QStringLiteral("IsStandard"), standard);
    if (!name.isNull())
        f.WriteString(root, QStringLiteral("DisplayedName"), name);
    WriteEditorState(editorState(brightness), &f, root);
    f.FlushXML(true);
    f.CloseFile();
}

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
    QStringList presetFiles() const { return QDir(dir).entryList({"*.dkpf"}, QDir::Files | QDir::Hidden); }

    QTemporaryDir tmp;
    QString dir;
    FakeStateHost host;
    TPresets presets {&host};
};

} // namespace

TEST_F(Presets, FreshListHoldsTheTwoStandardEntriesWithAutoSelected)
{
    presets.Init(dir, ptEditor);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_EQ(host.editorCombo.items, (QStringList {"Авто", "Пользовательский"}));
    EXPECT_EQ(host.editorCombo.index, 0);
    // The change handler ran once, while flag 4 told it the change is not the user's.
    ASSERT_EQ(host.editorCombo.handlerRuns, (std::vector<int> {0}));
    EXPECT_EQ(host.editorCombo.flagsAtHandler, (std::vector<uint32_t> {ufNoPresetSelect}));
    EXPECT_EQ(host.flags.FlagsNoUpd(), 0u);
    // Refilling works even while the flags are frozen, and leaves other bits alone.
    host.flags.SetFlags(ufFrozen | ufNoHistory, true, false);
    presets.UpdatePresetsList(1);
    EXPECT_EQ(host.editorCombo.flagsAtHandler.back(), uint32_t(ufFrozen | ufNoHistory | ufNoPresetSelect));
    EXPECT_EQ(host.flags.FlagsNoUpd(), uint32_t(ufFrozen | ufNoHistory | ufNoPresetSelect)); // frozen: not cleared
    host.flags.SetFlags(0, true, false);
    EXPECT_TRUE(presets.Entry(0)->IsStandard);
    EXPECT_TRUE(presets.Entry(1)->IsStandard);
    EXPECT_EQ(presets.Entry(2), nullptr);
    EXPECT_EQ(presets.Entry(-1), nullptr);
    EXPECT_EQ(presets.GetPresetID(0), "__DKDefaultPreset_AUTO");
    EXPECT_EQ(presets.GetPresetID(1), "__DKDefaultPreset_USER");

    TPresets save {&host};
    save.Init(tmp.path() + "/none/", ptSave); // a missing directory is just empty
    EXPECT_EQ(displayedNames(save), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_TRUE(save.Entry(0)->ParamsSave == StandardAutoSaveState());
    EXPECT_EQ(save.Entry(0)->ParamsType, ptEditor); // standard entries keep type 0
    EXPECT_EQ(host.saveCombo.index, 0);
    host.save = StandardAutoSaveState();
    EXPECT_EQ(save.FindByCurrentState(), 0);
}

TEST_F(Presets, DirectoryIsReadInFileNameOrderAndBadFilesAreSkipped)
{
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
    host.names = {"shipped", QString()};
    host.answers = {DialogAnswer::Cancel};
    EXPECT_FALSE(presets.CreateAndSave());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, TPresets::MsgStandardName());
}

TEST_F(Presets, FindAndDelete)
{
    writePreset(dir + "1.dkpf", "Portrait", 1);
    writePreset(dir + "2.dkpf", "Пейзаж", 2);
    presets.Init(dir, ptEditor);
    EXPECT_EQ(presets.FindByName("portrait"), 1);
    EXPECT_EQ(presets.FindByName("авто"), -1); // Cyrillic letter case counts
    EXPECT_EQ(presets.FindByName("Авто"), 0);
    EXPECT_EQ(presets.FindByName("пейзаж"), -1);
    EXPECT_EQ(presets.FindByName(""), -1);
    EXPECT_EQ(presets.FindByFileName("2.DKPF"), 2);
    EXPECT_EQ(presets.FindByFileName(""), -1);

    host.editor = editorState(2);
    EXPECT_EQ(presets.FindByCurrentState(), 2);
    host.editor = editorState(3);
    EXPECT_EQ(presets.FindByCurrentState(), -1);

    presets.Delete(0);
    presets.Delete(3);
    presets.Delete(17);
    EXPECT_EQ(presets.Count(), 4);
    presets.Delete(1);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пейзаж", "Пользовательский"}));
    EXPECT_FALSE(QFileInfo::exists(dir + "1.dkpf"));
    ASSERT_TRUE(QFile::remove(dir + "2.dkpf"));
    presets.Delete(1); // the file is gone already: the entry just goes
    EXPECT_EQ(presets.Count(), 2);
}

// The delete button of either list: one question, then the preset, its file and its list item
// go and "Пользовательский" is selected; a standard preset is never asked about.
TEST_F(Presets, DeleteConfirmedAsksOnceAndSelectsTheUserEntry)
{
    writePreset(dir + "1.dkpf", "Portrait", 1);
    presets.Init(dir, ptEditor);
    EXPECT_FALSE(presets.DeleteConfirmed("Авто"));
    EXPECT_FALSE(presets.DeleteConfirmed("Нет такого"));
    EXPECT_TRUE(host.messages.empty());

    host.answers = {DialogAnswer::No};
    EXPECT_FALSE(presets.DeleteConfirmed("Portrait"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("Вы действительно хотите удалить пресет \"Portrait\"?"));
    EXPECT_EQ(host.messages[0].caption, QStringLiteral("Подтвердите удаление"));
    EXPECT_EQ(host.messages[0].buttons, DialogButtons::YesNo);
    EXPECT_EQ(presets.Count(), 3);

    host.answers = {DialogAnswer::Yes};
    EXPECT_TRUE(presets.DeleteConfirmed("portrait"));
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
    EXPECT_FALSE(QFileInfo::exists(dir + "1.dkpf"));
    EXPECT_EQ(host.editorCombo.items, (QStringList {"Авто", "Пользовательский"}));
    EXPECT_EQ(host.editorCombo.currentText(), QStringLiteral("Пользовательский"));
}

TEST_F(Presets, CreateAndSaveStoresANewFileBeforeTheUserEntry)
{
    presets.Init(dir, ptEditor);
    host.editor = editorState(42);
    host.names = {"Мой пресет"};
    ASSERT_TRUE(presets.CreateAndSave());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Мой пресет", "Пользовательский"}));
    EXPECT_EQ(host.editorCombo.items, displayedNames(presets));
    EXPECT_EQ(host.editorCombo.index, 1);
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
    EXPECT_EQ(root->Element(2)->Name(), "HalfSize");
    f.CloseFile();

    // It reads back into another list after a restart.
    FakeStateHost host2;
    TPresets reloaded {&host2};
    reloaded.Init(dir, ptEditor);
    ASSERT_EQ(reloaded.Count(), 3);
    EXPECT_FALSE(EditorStatesDiffer(reloaded.Entry(1)->ParamsEditor, editorState(42)));
}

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
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        writePreset(dir + "1.dkpf", "Portrait", 1);
        FakeStateHost h;
        TPresets p {&h};
        p.Init(dir, ptEditor);
        h.names = c.names;
        h.answers = c.answers;
        h.editor = editorState(c.currentBrightness);
        EXPECT_EQ(p.CreateAndSave(), c.result);
        EXPECT_EQ(displayedNames(p), c.expectedNames);
        ASSERT_EQ(h.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(h.messages[i].text, c.messages[i]);
            const bool duplicate = c.messages[i] == dup;
            EXPECT_EQ(h.messages[i].caption, duplicate ? "Дублирующиеся параметры" : "Конфликт названий");
        }
        // Exactly one file per user preset: a replaced preset's file is gone, never rewritten.
        const QStringList files = presetFiles();
        EXPECT_EQ(files.size(), p.Count() - 2);
        for (int i = 1; i + 1 < p.Count(); ++i)
            EXPECT_TRUE(files.contains(p.Entry(i)->FileName));
        if (c.result && c.expectedNames.size() == 3) {
            EXPECT_FALSE(files.contains("1.dkpf"));
        }
        if (c.result) {
            EXPECT_EQ(h.editorCombo.currentText(), c.expectedNames[c.expectedNames.size() - 2]);
        }
    }
}

TEST_F(Presets, MessageDetailsAndEqualStandardStateAsksNothing)
{
    presets.Init(dir, ptEditor);
    host.editor = TEditorParamState(); // all zero, like "Пользовательский"
    host.names = {"Авто", "Ноль"};
    host.answers = {DialogAnswer::Ok};
    ASSERT_TRUE(presets.CreateAndSave());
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
    EXPECT_THROW(presets.CreateAndSave(), ProjectFileError);
    EXPECT_EQ(displayedNames(presets), (QStringList {"Авто", "Пользовательский"}));
}

TEST_F(Presets, WriteToFileWithAPathOrIntoAMissingFolder)
{
    presets.Init(dir, ptEditor);
    // An explicit path replaces the file there.
    writePreset(dir + "old.dkpf", "Old", 1);
    presets.Entry(presets.Add())->DisplayedName = "Given";
    ASSERT_TRUE(presets.WriteToFile(presets.Count() - 1, dir + "old.dkpf"));
    EXPECT_EQ(presets.Entry(presets.Count() - 1)->FileName, "old.dkpf");
    TPresets check;
    check.Init(dir, ptEditor);
    EXPECT_EQ(check.FindByName("Old"), -1);
    EXPECT_EQ(check.FindByFileName("old.dkpf"), check.FindByName("Given"));

    // A path that cannot be cleared is refused with the message, and nothing is appended.
    ASSERT_TRUE(QDir().mkpath(dir + "busy.dkpf/inside"));
    const int count = presets.Count();
    EXPECT_FALSE(presets.WriteToFile(-1, dir + "busy.dkpf"));
    EXPECT_EQ(presets.Count(), count);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QString::fromUtf8("Не удалось заменить уже существующий файл"));
    EXPECT_EQ(host.messages[0].caption, QString::fromUtf8("Ошибка при записи пресета"));
    EXPECT_EQ(host.messages[0].icon, DialogIcon::Error);

    // A new entry whose file cannot be created is not left behind.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_THROW(presets.WriteToFile(-1), ProjectFileError);
    EXPECT_EQ(presets.Count(), count);
    EXPECT_FALSE(presets.WriteToFile(count + 5));
}

TEST_F(Presets, NewFileNamesAreFreshNumbers)
{
    const QString a = TPresets::NewPresetFileName(dir);
    EXPECT_TRUE(a.endsWith(".dkpf"));
    bool digits = true;
    for (QChar c : a.chopped(5))
        digits = digits && c.isDigit();
    EXPECT_TRUE(digits) << a.toStdString();
    EXPECT_GE(a.size(), 10 + 1 + 5);
}
