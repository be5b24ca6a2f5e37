// The presets the build puts into the Data folder, and how a user's data folder gets them: copied
// on first start, the user's own choices kept on later starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "SettingsSandbox.h"
#include "state/SettingsStore.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

using namespace dravik::state;

namespace {

const QString kBuiltData = QStringLiteral(DRAVIK_BUILT_DATA_DIR);

QJsonArray describedPresets(const char* file)
{
    QFile f(QStringLiteral(DRAVIK_SOURCE_DIR "/data/sources/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("presets")).toArray();
}

QStringList names(const TPresets& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Entry(i)->DisplayedName;
    return out;
}

// The names a list should show: "Авто", the described presets in their order, "Пользовательский".
QStringList expectedNames(const QJsonArray& described, const QStringList& without = {}, const QStringList& added = {})
{
    QStringList out { PresetNameAuto() };
    for (const QJsonValue& p : described) {
        const QString name = p.toObject().value(QStringLiteral("name")).toString();
        if (!without.contains(name))
            out << name;
    }
    out << added << PresetNameUser();
    return out;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()));
}

class ShippedPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(kBuiltData + "Presets/_Default.dkpf")) << "build the dravik_data target";
        // The installation's Data folder as the build made it.
        copyFolder(kBuiltData + "Presets", sandbox_.installDataDir() + "Presets");
        copyFolder(kBuiltData + "SavePresets", sandbox_.installDataDir() + "SavePresets");
    }

    // What the program does with its data folder at start, then the two lists it shows.
    void start()
    {
        SettingsStore::DataFilePath(QStringLiteral("_Default.dkpf"), DataKind::Presets, true);
        SettingsStore::DataFilePath(QString(), DataKind::SavePresets, true);
        editor_ = TPresets();
        save_ = TPresets();
        editor_.Init(SettingsStore::DataFilePath(QString(), DataKind::Presets, false), ptEditor);
        save_.Init(SettingsStore::DataFilePath(QString(), DataKind::SavePresets, false), ptSave);
    }

    // A preset the user saved: a new file in the list's folder.
    void addOwn(TPresets& list, const QString& name)
    {
        const int index = list.Count() - 1;
        list.Insert(index);
        TPresetEntry* e = list.Entry(index);
        e->DisplayedName = name;
        e->ParamsType = list.PresetsType();
        e->ParamsSave = StandardAutoSaveState();
        ASSERT_TRUE(list.WriteToFile(index));
    }

    dravik::test::SettingsSandbox sandbox_;
    TPresets editor_;
    TPresets save_;
};

TEST_F(ShippedPresets, ListsHoldTheDescribedPresetsInTheirOrder)
{
    const QJsonArray editor = describedPresets("EditorPresets.json");
    const QJsonArray save = describedPresets("SavePresets.json");
    ASSERT_GE(editor.size(), 6);
    ASSERT_GE(save.size(), 4);
    start();
    // The files' natural order is the order of the description.
    EXPECT_EQ(names(editor_), expectedNames(editor));
    EXPECT_EQ(names(save_), expectedNames(save));
    for (const TPresets* list : { &editor_, &save_ }) {
        for (int i = 1; i + 1 < list->Count(); ++i) {
            const TPresetEntry* e = list->Entry(i);
            EXPECT_FALSE(e->IsStandard) << e->DisplayedName.toStdString();
            EXPECT_EQ(list->FindByName(e->DisplayedName), i) << "names are unique";
        }
    }
}

TEST_F(ShippedPresets, EditorPresetsAreWholeStatesThatDifferFromEachOther)
{
    start();
    TPresetEntry autoEntry = *editor_.Entry(0);
    for (int i = 1; i + 1 < editor_.Count(); ++i) {
        const TEditorParamState& s = editor_.Entry(i)->ParamsEditor;
        SCOPED_TRACE(editor_.Entry(i)->DisplayedName.toStdString());
        // Every development setting is given: an unset one would take the camera's own value,
        // which for the black level means applying it twice.
        for (int32_t v : { s.Gamma, s.ExposureShift, s.ExposurePreserveHls, s.NoiseReductionLuminance,
                 s.NoiseReductionColor, s.BlackLevel })
            EXPECT_NE(v, kUnsetParam);
        EXPECT_TRUE(s.HalfSize) << "applying a preset keeps quick preview on";
        EXPECT_EQ(s.CropMode, 0);
        EXPECT_TRUE(EditorStatesDiffer(s, autoEntry.ParamsEditor));
        for (int j = 1; j < i; ++j)
            EXPECT_TRUE(EditorStatesDiffer(s, editor_.Entry(j)->ParamsEditor)) << "same as entry " << j;
    }
}

TEST_F(ShippedPresets, SavePresetsCoverTheFormatsAndTheWebLimit)
{
    start();
    QList<TImgFormat> formats;
    bool web = false;
    for (int i = 1; i + 1 < save_.Count(); ++i) {
        const TSaveParamState& s = save_.Entry(i)->ParamsSave;
        SCOPED_TRACE(save_.Entry(i)->DisplayedName.toStdString());
        formats << s.ImgFormat;
        if (s.SizeSetPixels) {
            EXPECT_GT(s.SizePixels.X, 0);
            EXPECT_GT(s.SizePixels.Y, 0);
        } else {
            EXPECT_EQ(s.SizePercent, 100);
        }
        if (s.ImgFormat == ifJPEG && !s.JpegParamsManual) {
            web = true;
            EXPECT_EQ(std::max(s.SizePixels.X, s.SizePixels.Y), 2048);
            EXPECT_LT(int64_t(s.JpegLimitSize) * 1024, 1000000) << "under 1 MB";
        }
    }
    EXPECT_TRUE(web);
    for (TImgFormat f : { ifJPEG, ifTIFF, ifPNG })
        EXPECT_TRUE(formats.contains(f)) << "format " << int(f);
}

TEST_F(ShippedPresets, FirstStartCopiesLaterStartsKeepTheUsersChoices)
{
    const QJsonArray editor = describedPresets("EditorPresets.json");
    const QJsonArray save = describedPresets("SavePresets.json");
    start();
    ASSERT_EQ(names(editor_), expectedNames(editor));

    // The user deletes a shipped preset of each list and saves one of each.
    const QString goneEditor = editor.at(2).toObject().value(QStringLiteral("name")).toString();
    const QString goneSave = save.at(1).toObject().value(QStringLiteral("name")).toString();
    editor_.Delete(editor_.FindByName(goneEditor));
    save_.Delete(save_.FindByName(goneSave));
    addOwn(editor_, QStringLiteral("Мой пресет"));
    addOwn(save_, QStringLiteral("Мой формат"));

    // Next start: the marker is there, so the editor presets stay as the user left them; the save
    // presets are copied at every start, so the deleted one is back, and the user's own stays.
    start();
    EXPECT_EQ(names(editor_), expectedNames(editor, { goneEditor }, { QStringLiteral("Мой пресет") }));
    EXPECT_NE(save_.FindByName(goneSave), -1);
    EXPECT_NE(save_.FindByName(QStringLiteral("Мой формат")), -1);
    EXPECT_EQ(save_.Count(), save.size() + 3);

    // The marker preset deleted: the next start brings every shipped editor preset back.
    editor_.Delete(editor_.FindByFileName(QStringLiteral("_Default.dkpf")));
    start();
    EXPECT_EQ(names(editor_), expectedNames(editor, {}, { QStringLiteral("Мой пресет") }));
}

} // namespace
