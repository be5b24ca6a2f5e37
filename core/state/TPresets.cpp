/*
 * Keeps an ordered list of presets of one type and mirrors each non-standard entry in its own
 * project file in the preset directory. Init puts the Auto entry first, loads the directory's
 * files after it and puts the User entry last. CreateAndSave inserts each new preset just before
 * that last entry. Lookups go by displayed name, by file name or by state. Deletion removes the
 * file as well as the entry. Questions go through the caller's PresetDialogs, and file errors come
 * through as ProjectFileError.
 */
#include "state/TPresets.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "state/NaturalCompare.h"
#include "state/ParamStateXML.h"
#include "state/ProjectValues.h"
#include "state/PresetViews.h"
#include "state/TProjectFile.h"

namespace dravik::state {

namespace {

// The extension serves both as the directory filter in LoadFromDirectory and as the suffix of
// names made by NewPresetFileName.
const QString kPresetExt = QStringLiteral(".dkpf");
const QString kRootName = QStringLiteral("Parameters");

} // namespace

QString TPresets::MsgStandardName()
{
    return QStringLiteral("Введенное название уже используется стандартным пресетом.\r\n"
                          "Пожалуйста, введите другое название.");
}
QString TPresets::MsgOverwrite(const QString& Name)
{
    return QStringLiteral("Пресет с названием %1 уже существует.\r\nПерезаписать?").arg(Name);
}
QString TPresets::MsgDuplicate()
{
    return QStringLiteral("Пресет с такими настройками уже существует.\r\nПереименовать?");
}
QString TPresets::CaptionNameConflict() { return QStringLiteral("Конфликт названий"); }
QString TPresets::CaptionDuplicate() { return QStringLiteral("Дублирующиеся параметры"); }

const TPresetEntry* TPresets::Entry(int Index) const
{
    return (Index >= 0 && Index < Count()) ? &FPresets[size_t(Index)] : nullptr;
}

TPresetEntry* TPresets::Entry(int Index)
{
    return (Index >= 0 && Index < Count()) ? &FPresets[size_t(Index)] : nullptr;
}

void TPresets::Init(const QString& PresetsPath, TParamsType PresetType)
{
    // The type is set even when the path is empty, in which case the list and FPresetsPath stay as
    // they were.
    FPresetsType = PresetType;
    if (PresetsPath.isEmpty())
        return;
    FPresetsPath = PresetsPath;
    Clear();

    // autoEntry is only used before LoadFromDirectory, whose push_backs may move the vector's
    // storage and leave the reference dangling.
    TPresetEntry& autoEntry = FPresets[size_t(Add())];
    autoEntry.DisplayedName = PresetNameAuto();
    autoEntry.IsStandard = true;
    if (PresetType == ptSave)
        autoEntry.ParamsSave = StandardAutoSaveState();

    // WithClear is false so the Auto entry just added survives. Files are appended after it, and
    // User is added once they are all read.
    LoadFromDirectory(PresetsPath, false);

    TPresetEntry& userEntry = FPresets[size_t(Add())];
    userEntry.DisplayedName = PresetNameUser();
    userEntry.IsStandard = true;
}

int TPresets::Add()
{
    FPresets.emplace_back();
    return Count() - 1;
}

void TPresets::Insert(int Index)
{
    // Index Count() is allowed and appends. Negative indexes insert at the front and larger ones
    // at the end.
    Index = std::clamp(Index, 0, Count());
    FPresets.insert(FPresets.begin() + Index, TPresetEntry());
}

void TPresets::Delete(int Index)
{
    const TPresetEntry* e = Entry(Index);
    if (!e || e->IsStandard)
        return;
    if (!e->FileName.isEmpty()) {
        // FPresetsPath is concatenated directly, so it must already end with a delimiter.
        const QString path = FPresetsPath + e->FileName;
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
    FPresets.erase(FPresets.begin() + Index);
}

bool TPresets::DeleteConfirmed(const QString& DisplayedName, PresetDialogs& Dialogs)
{
    // An unknown name gives -1, for which Entry returns null, so nothing is asked and false is
    // returned.
    const int index = FindByName(DisplayedName);
    const TPresetEntry* entry = Entry(index);
    if (!entry || entry->IsStandard)
        return false;
    const DialogAnswer answer
        = Dialogs.messageBox(QStringLiteral("Вы действительно хотите удалить пресет \"%1\"?").arg(entry->DisplayedName),
                            QStringLiteral("Подтвердите удаление"), DialogIcon::Question, DialogButtons::YesNo);
    if (answer != DialogAnswer::Yes)
        return false;
    Delete(index);
    return true;
}

int TPresets::FindByName(const QString& DisplayedName) const
{
    if (DisplayedName.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (sameTextAZ(FPresets[size_t(i)].DisplayedName, DisplayedName))
            return i;
    return -1;
}

int TPresets::FindByFileName(const QString& FileName) const
{
    if (FileName.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (sameTextAZ(FPresets[size_t(i)].FileName, FileName))
            return i;
    return -1;
}

bool TPresets::entryDiffers(const TPresetEntry& entry, const TPresetEntry& current) const
{
    // Only the half that matches the list's type is compared. The other half of a lookup entry is
    // left default and is ignored.
    return FPresetsType == ptEditor ? EditorStatesDiffer(current.ParamsEditor, entry.ParamsEditor)
                                    : SaveStatesDiffer(current.ParamsSave, entry.ParamsSave);
}

int TPresets::FindByState(const TEditorParamState& State) const
{
    TPresetEntry current;
    current.ParamsEditor = State;
    return findByState(current);
}

int TPresets::FindByState(const TSaveParamState& State) const
{
    TPresetEntry current;
    current.ParamsSave = State;
    return findByState(current);
}

int TPresets::findByState(const TPresetEntry& current) const
{
    // The scan runs backwards, so when Auto and a user preset both match, the user preset's index
    // is returned.
    for (int i = Count() - 1; i >= 0; --i)
        if (!entryDiffers(FPresets[size_t(i)], current))
            return i;
    return -1;
}

void TPresets::UpdatePresetsList(PresetComboBox* Combo, int SelectItem) const
{
    if (FPresets.empty() || !Combo)
        return;
    Combo->clear();
    for (const TPresetEntry& e : FPresets)
        Combo->addItem(e.DisplayedName);
    if (SelectItem >= 0 && SelectItem < Count()) {
        Combo->setCurrentIndex(SelectItem);
        // The handler runs only after a valid selection, never when SelectItem is out of range.
        Combo->runChangeHandler();
    }
}

bool TPresets::ReadFromFile(const QString& FilePath)
{
    if (!QFileInfo(FilePath).isFile())
        return false;
    TProjectFile file;
    file.SetFileName(FilePath);
    // A false return here covers a file that disappears between the check above and the open.
    if (!file.OpenFile(true, false, 0, false))
        return false;
    if (TElementDocXML* root = file.GetRoot()) {
        TPresetEntry entry;
        entry.FileName = QFileInfo(FilePath).fileName();
        // A missing tag gives this fallback name, and a missing IsStandard tag gives false. The
        // type comes from the list, not from the file.
        entry.DisplayedName = file.ReadString(root, QStringLiteral("DisplayedName"), QStringLiteral("Ошибка чтения"));
        entry.IsStandard = file.ReadBoolean(root, QStringLiteral("IsStandard"), false);
        entry.ParamsType = FPresetsType;
        if (FPresetsType == ptEditor)
            ReadEditorState(entry.ParamsEditor, file, root);
        else
            ReadSaveState(entry.ParamsSave, file, root);
        // The entry is appended at the end. During Init this puts it before the User entry, which
        // is added afterwards.
        FPresets.push_back(std::move(entry));
    }
    file.CloseFile();
    return true;
}

QString TPresets::NewPresetFileName(const QString& Directory)
{
    for (;;) {
        const QDateTime now = QDateTime::currentDateTime();
        // The local UTC offset is added, so the number counts local seconds. For example, 1500 ms
        // rounds to 2 seconds.
        const qint64 localMs = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
        const qint64 seconds = qint64(std::llround(double(localMs) / 1000.0));
        // bounded excludes its limit, so random values fall in 0..2147483646. For example, seconds
        // 1000 with random 7 give "10007.dkpf".
        const qint64 random = QRandomGenerator::global()->bounded(qint64(2147483647));
        const QString name = QString::number(seconds) + QString::number(random) + kPresetExt;
        // A name that already exists is retried with a fresh random part until one is unused.
        if (!QFileInfo::exists(Directory + name))
            return name;
    }
}

bool TPresets::WriteToFile(int Index, const QString& FilePath)
{
    const bool appended = Index == -1;
    if (appended)
        Index = Add();
    TPresetEntry* e = Entry(Index);
    if (!e)
        return false;

    QString path;
    if (FilePath.isEmpty()) {
        e->FileName = NewPresetFileName(FPresetsPath);
        path = FPresetsPath + e->FileName;
    } else {
        path = FilePath;
        // An existing file at FilePath is removed first. If removal fails, an entry appended for
        // Index -1 is taken back off so the list is unchanged.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            if (appended)
                FPresets.pop_back();
            return false; // a file in the way that cannot be removed: the caller says so
        }
        e->FileName = QFileInfo(path).fileName();
    }

    TProjectFile file;
    file.SetFileName(path);
    // Recorded before the open so that the error path removes only a file this call created.
    const bool existedBefore = QFileInfo::exists(path);
    try {
        file.OpenFile(false, true, 0, false);
        TElementDocXML* root = file.AddElementXML(kRootName);
        file.WriteBoolean(root, QStringLiteral("IsStandard"), e->IsStandard);
        file.WriteString(root, QStringLiteral("DisplayedName"), e->DisplayedName);
        if (FPresetsType == ptEditor)
            WriteEditorState(e->ParamsEditor, &file, root);
        else
            WriteSaveState(e->ParamsSave, &file, root);
        file.FlushXML(false);
        file.CloseFile();
    } catch (...) {
        // Leave neither an empty file nor an entry that claims a file it does not have.
        file.CloseFile();
        if (!existedBefore && QFileInfo(path).isFile())
            QFile::remove(path);
        e->FileName.clear();
        if (appended)
            FPresets.pop_back();
        throw;
    }
    return true;
}

void TPresets::LoadFromDirectory(const QString& Path, bool WithClear)
{
    QDir dir(Path);
    if (Path.isEmpty() || !dir.exists())
        return;
    QStringList names = dir.entryList({QStringLiteral("*") + kPresetExt}, QDir::Files | QDir::Hidden);
    if (names.isEmpty())
        return;
    // Natural order sorts embedded numbers by value, so "2.dkpf" comes before "10.dkpf".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
    // The list is only cleared once matching files were found, so an empty or missing directory
    // leaves it unchanged.
    if (WithClear)
        Clear();
    for (const QString& name : names) {
        try {
            ReadFromFile(Path + name);
        } catch (const ProjectFileError&) {
            // A damaged or locked preset file is left out; the others still load.
        }
    }
}

int TPresets::CreateAndSave(const TEditorParamState& State, PresetDialogs& Dialogs, bool AsStandard)
{
    TPresetEntry values;
    values.ParamsEditor = State;
    return createAndSave(values, Dialogs, AsStandard);
}

int TPresets::CreateAndSave(const TSaveParamState& State, PresetDialogs& Dialogs, bool AsStandard)
{
    TPresetEntry values;
    values.ParamsSave = State;
    return createAndSave(values, Dialogs, AsStandard);
}

int TPresets::createAndSave(const TPresetEntry& values, PresetDialogs& Dialogs, bool AsStandard)
{
    QString name;
    int replaceIndex = -1;
    for (;;) {
        // The suggested name is reset on every round, including after a No or an Ok that asks for
        // another name.
        name = QStringLiteral("Новый пресет");
        if (!Dialogs.askPresetName(name) || name.isEmpty())
            return -1;

        // Standard names are checked before FindByName, which would otherwise offer to overwrite
        // the Auto or User entry.
        const bool standardName = std::any_of(FPresets.begin(), FPresets.end(), [&](const TPresetEntry& e) {
            return e.IsStandard && sameTextAZ(e.DisplayedName, name);
        });
        if (standardName) {
            if (Dialogs.messageBox(MsgStandardName(), CaptionNameConflict(), DialogIcon::Information,
                                  DialogButtons::OkCancel)
                == DialogAnswer::Ok)
                continue;
            return -1;
        }

        const int sameName = FindByName(name);
        if (sameName >= 0) {
            const DialogAnswer a = Dialogs.messageBox(MsgOverwrite(name), CaptionNameConflict(), DialogIcon::Question,
                                                     DialogButtons::YesNoCancel);
            if (a == DialogAnswer::Yes) {
                replaceIndex = sameName;
                break;
            }
            if (a == DialogAnswer::No)
                continue;
            return -1;
        }

        // A matching standard entry such as Auto raises no question. Only a non-standard duplicate
        // is offered for replacement.
        const int sameState = findByState(values);
        if (sameState >= 0 && !FPresets[size_t(sameState)].IsStandard) {
            if (Dialogs.messageBox(MsgDuplicate(), CaptionDuplicate(), DialogIcon::Question, DialogButtons::YesNo)
                != DialogAnswer::Yes)
                return -1;
            replaceIndex = sameState;
        }
        break;
    }

    // The new entry goes just before the last (User) entry. For example, with Count 3 it lands at
    // 2 and User moves to 3. On an empty list max gives 0.
    const int newIndex = std::max(Count() - 1, 0);
    Insert(newIndex);
    TPresetEntry& e = FPresets[size_t(newIndex)];
    e.DisplayedName = name;
    e.ParamsType = FPresetsType;
    e.IsStandard = AsStandard;
    e.ParamsEditor = values.ParamsEditor;
    e.ParamsSave = values.ParamsSave;

    bool written = false;
    try {
        written = WriteToFile(newIndex);
    } catch (...) {
        // WriteToFile has already cleared the file name or removed its own file, so only the
        // inserted entry is left to undo here.
        FPresets.erase(FPresets.begin() + newIndex);
        throw;
    }
    if (!written)
        return -1;
    // The file name is copied now because Delete may move entries, and the reference e may then no
    // longer point at the new preset.
    const QString newFile = e.FileName;
    // Replacing never rewrites the old file: the new preset has a new file, the old one is gone.
    if (replaceIndex >= 0)
        Delete(replaceIndex);
    // Deleting an entry before newIndex shifts the new preset down by one, so it is found again by
    // its unique file name.
    return FindByFileName(newFile);
}

QString TPresets::GetPresetID(int Index) const
{
    const TPresetEntry* e = Entry(Index);
    if (!e)
        return {};
    // Standard entries are recognised by displayed name. Every other entry's identifier is its
    // bare file name, which is empty if it has no file.
    if (e->DisplayedName == PresetNameAuto())
        return PresetIdAuto();
    if (e->DisplayedName == PresetNameUser())
        return PresetIdUser();
    return e->FileName;
}

} // namespace dravik::state
