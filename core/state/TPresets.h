#pragma once

#include <vector>

#include <QString>

#include "state/ParamStateTypes.h"
#include "state/TPresetEntry.h"

namespace dravik::state {

class PresetComboBox;
class PresetDialogs;

// A list of named presets of one type (editor or save), each but the two standard ones stored
// in a ".dkpf" project file of its own in the list's preset directory. Entry 0 is always "Авто",
// the last entry always "Пользовательский". The list takes and gives states as values; showing it
// (UpdatePresetsList) and asking its questions (PresetDialogs) is the caller's choice.
class TPresets {
public:
    TPresets() = default;

    TParamsType PresetsType() const { return FPresetsType; }
    int Count() const { return int(FPresets.size()); }
    // The entry at 0..Count()-1, null elsewhere.
    const TPresetEntry* Entry(int Index) const;
    TPresetEntry* Entry(int Index);
    // The preset directory given to Init, with a trailing delimiter.
    const QString& PresetsPath() const { return FPresetsPath; }

    // Sets the type; with a non-empty path, rebuilds the list from the directory between the
    // two standard entries.
    void Init(const QString& PresetsPath, TParamsType PresetType);

    void Clear() { FPresets.clear(); }
    int Add();
    void Insert(int Index);
    // Removes a non-standard entry and its file; positions outside the list and standard
    // entries are left alone.
    void Delete(int Index);
    // The delete button of a preset list: asks whether to delete the preset of this name
    // ("Подтвердите удаление"), then deletes it. False when nothing was deleted (a standard
    // preset, no answer Yes).
    bool DeleteConfirmed(const QString& DisplayedName, PresetDialogs& Dialogs);

    // Displayed names and file names compared ignoring the case of A to Z only; -1 when absent
    // or the name is empty.
    int FindByName(const QString& DisplayedName) const;
    int FindByFileName(const QString& FileName) const;
    // The last entry whose state does not differ from State (of the list's type), standard
    // entries included; -1 when none.
    int FindByState(const TEditorParamState& State) const;
    int FindByState(const TSaveParamState& State) const;

    // Shows the list in Combo (null: nothing to do); with SelectItem in the list, selects it and
    // runs the combo box's change handler once.
    void UpdatePresetsList(PresetComboBox* Combo, int SelectItem) const;

    // Appends the entry stored in a preset file; false for a missing file. Raises
    // ProjectFileError for a file that cannot be opened or read.
    bool ReadFromFile(const QString& FilePath);
    // Stores an entry (a new one for Index -1) in a newly named file of the preset directory,
    // or at FilePath when one is given. Raises ProjectFileError when the file cannot be written;
    // nothing is left behind then.
    bool WriteToFile(int Index, const QString& FilePath = {});
    // Reads every preset file of the directory in file-name order. Files that cannot be read
    // are skipped, so one damaged file does not hide the others.
    void LoadFromDirectory(const QString& Path, bool WithClear);

    // Asks for a name and stores State as a new preset; see the cpp for the questions on the
    // way. The new entry's index, -1 when nothing was stored. Raises ProjectFileError when the
    // file cannot be written.
    int CreateAndSave(const TEditorParamState& State, PresetDialogs& Dialogs, bool AsStandard = false);
    int CreateAndSave(const TSaveParamState& State, PresetDialogs& Dialogs, bool AsStandard = false);

    // "__DKDefaultPreset_AUTO", "__DKDefaultPreset_USER" or the entry's file name.
    QString GetPresetID(int Index) const;

    // A new file name of the form <local seconds since 1970><random 0..2147483646>.dkpf that
    // does not exist in Directory.
    static QString NewPresetFileName(const QString& Directory);

    // The messages CreateAndSave shows.
    static QString MsgStandardName();
    static QString MsgOverwrite(const QString& Name);
    static QString MsgDuplicate();
    static QString CaptionNameConflict();
    static QString CaptionDuplicate();

private:
    int findByState(const TPresetEntry& current) const;
    int createAndSave(const TPresetEntry& values, PresetDialogs& dialogs, bool asStandard);
    bool entryDiffers(const TPresetEntry& entry, const TPresetEntry& current) const;

    TParamsType FPresetsType = ptEditor;
    std::vector<TPresetEntry> FPresets;
    QString FPresetsPath;
};

} // namespace dravik::state
