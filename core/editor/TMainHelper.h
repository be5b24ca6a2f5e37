#pragma once

// The editor controller: the photograph being edited.
//
// How a window uses it:
//   - Create one TMainHelper at start-up (it owns the edit document with its history, the two
//     preset lists, the editor's per-folder memory and the delay timer) and give it the editor
//     page's dialogs and preset lists through setForm. Init the preset lists (InitPresets)
//     once the form is set.
//   - The edit state lives in Document(): a parameter control writes its value there
//     (Document().setValue), and shows Document().state() again whenever the document says it
//     changed. A user's edit is shown at once when the developed picture serves it, otherwise
//     developed after a short pause; it enters the history after the delay. Undo, redo,
//     rotate, quick preview, reset, compare, crop and the preset list call the slots of the
//     same names.
//   - Show what the signals say: viewImageChanged carries the bitmap of the zoom view (make the
//     QImage/QPixmap from it on the UI thread); lockChanged locks input during a load while the
//     window keeps repainting; progressChanged moves the progress bar; historyChanged enables the
//     undo and redo buttons; errorOccurred carries a Russian message naming the file, to be shown
//     as it is.
//   - The save and print pages call GetFullSizeImage and wait for fullSizeImageReady; saving
//     ends with MarkFileAsSaved.
//   - At exit set raw::CancelRAWProcessing and destroy the controller: its workers stop and are
//     joined in its destructor.
// Development and every pixel operation run on two worker threads (the preview's decoder and
// the compare image's decoder); results come back to the UI thread by queued calls, so every
// signal is emitted on the UI thread and every slot must be called there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include <QMetaType>
#include <QObject>
#include <QString>

#include "editor/EditDocument.h"
#include "editor/TEditorForm.h"
#include "imaging/Bitmap32.h"
#include "imaging/TFloatRect.h"
#include "raw/TEXIFData.h"
#include "state/EditorValue.h"
#include "state/TEditorParamState.h"

class QTimer;

namespace dravik::imaging {
class TGimpHistogram32;
} // namespace dravik::imaging

namespace dravik::raw {
class TPyLibraw;
enum class TProgressEvent;
} // namespace dravik::raw

namespace dravik::state {
class THistoryManager;
class TParamsLastUsed;
class TParamsWriter;
class TPresets;
} // namespace dravik::state

namespace dravik::editor {

// A finished bitmap handed to the window; never changed once handed out.
using BitmapPtr = std::shared_ptr<const imaging::Bitmap32>;
// The levels histogram counted on the worker; never changed once handed out.
using HistogramPtr = std::shared_ptr<const imaging::TGimpHistogram32>;

// The editor controller; a QtCore QObject living on the UI thread. A thin facade over the edit
// document (EditDocument: the state as a value and its history) that runs the pipeline for it
// and keeps the preset lists and the per-folder memory beside it.
class TMainHelper : public QObject {
    Q_OBJECT
public:
    // AppDataDir: where the per-folder memory keeps its fallback file and the last save settings.
    explicit TMainHelper(const QString& AppDataDir, QObject* parent = nullptr);
    ~TMainHelper() override;
    TMainHelper(const TMainHelper&) = delete;
    TMainHelper& operator=(const TMainHelper&) = delete;

    // The editor page; must be set before the first load. Null detaches it.
    void setForm(TEditorForm* Form);
    TEditorForm* form() const { return FForm; }

    // The objects the controller owns for the editor.
    EditDocument& Document() { return *FDoc; }
    const EditDocument& Document() const { return *FDoc; }
    state::THistoryManager& HistoryManager();   // HistoryManager (the document's)
    state::TPresets& PresetsEditor();           // PresetsEditor
    state::TPresets& PresetsSave();             // PresetsSave
    state::TParamsLastUsed& ParamsLastUsed();   // ParamsLastUsed (the editor's)

    // The preset lists as the window shows them: Init from the directory and shown in the
    // page's combo box with "Авто" selected; a new preset of the current state (editor or save
    // page) after the name dialog, selected once stored (raises ProjectFileError when its file
    // cannot be written); a preset deleted after its question, "Пользовательский" selected then.
    void InitPresets(state::TParamsType Type, const QString& Directory);
    bool CreatePreset(state::TParamsType Type);
    bool DeletePreset(state::TParamsType Type, const QString& DisplayedName);
    // The save page's settings as they stand (the standard ones without a save page).
    state::TSaveParamState SaveState() const;
    // "SaveParams.dat": the save page's settings stored (raises ProjectFileError when it cannot
    // be written) / put back into the save page; false when nothing could be read.
    void StoreLastSaveParams();
    bool ReadLastSaveParams();
    // The photograph's settings into its folder's memory: handed to the memory's writer (paramsStored
    // follows once they are on disk) / now, after everything waiting for the writer has landed
    // (false when nothing is open or the store failed).
    void StoreParams();
    bool StoreParamsNow();
    // Tests only: runs on the per-folder memory's writer before each write (a test may block it).
    static void setMemoryWriteHookForTests(std::function<void(const QString& Path)> Hook);

    // The editor state kept here rather than on the main window.
    const QString& PathCurrentImg() const { return FPathCurrentImg; }
    const QString& PathSelectedImg() const { return FPathSelectedImg; }
    void setPathSelectedImg(const QString& Path) { FPathSelectedImg = Path; }
    const state::TEditorParamState& PrevParamState() const { return FDoc->committed(); }
    // CropRect, CropMode, CropPresetIdx, CropPresetPortrait.
    state::EditorCropFields CropFields() const;
    bool OrigNeedsUpdate() const { return FOrigNeedsUpdate; }
    void setOrigNeedsUpdate(bool Value) { FOrigNeedsUpdate = Value; }
    bool FullSizeChanged() const { return FFullSizeChanged; }
    // The lower end of the black-level controls for the file in the editor.
    int32_t BlackLevelMinimum() const { return FBlackLevelMinimum; }
    // The file's own development parameters and the current ones (turn included).
    const raw::TRAWParameters& BaseRAWParameters() const;
    const raw::TRAWParameters& RAWParameters() const;
    // The shooting data of the file in the editor (written into saved files as EXIF).
    const raw::TEXIFData& ExifData() const { return FExif; }

    // The bitmaps: the zoom view's, the developed one (input of the corrections) and the
    // compare image (null until compare is first asked for on the photograph; at the size of
    // the view it is compared with: half size while the view is, full size otherwise).
    BitmapPtr ViewImage() const { return FView; }
    BitmapPtr ImageFromLibraw() const { return FImageFromLibraw; }
    // The developed picture after the colour corrections, before the levels and the crop: what
    // the levels panel's histogram and automatic levels look at. Made on the worker.
    BitmapPtr ImageBeforeLevels() const { return FImageBeforeLevels; }
    // Its histogram, counted on the worker just after the view (what the levels panel shows);
    // levelsHistogramChanged() tells when it comes.
    HistogramPtr LevelsHistogram() const { return FLevelsHistogram; }
    BitmapPtr ImageOriginal() const { return FImageOriginal; }

    bool IsLoading() const { return FLoading; }
    // The view shows the file's embedded preview while the file opens and its first development
    // runs: a stand-in of the development's size, not the developed picture (ViewImage() is not
    // this photograph's meanwhile).
    bool IsEmbeddedPreviewShown() const { return FPreviewShown; }
    // Tests only: the editor worker waits this long before it opens a file and before each
    // development.
    static void setDevelopDelayForTests(int Milliseconds);
    bool IsBusy() const { return FBusy; }
    bool IsOriginalShown() const { return FOriginalShown; }
    // LibRaw developments of the editor's own decoder and of the compare decoder so far.
    int DevelopmentCount() const;
    int OriginalDevelopmentCount() const;
    // Developments of the editor's decoder that LibRaw gave up because a newer request came.
    int CancelledDevelopmentCount() const;

    // TimerChangeParams: the delay between the last change and its history entry and per-folder
    // memory write (1000 ms). The picture does not wait for it: a change that the kept developed
    // picture serves is shown at once, one that develops again after a short pause in the
    // movement (the pause starts again with every change).
    void setChangeDelay(int Milliseconds);
    // A change waits for its history entry, its development or its store in the per-folder
    // memory (until paramsStored is emitted).
    bool IsChangePending() const;

    // The crop frame turned with the picture by a quarter turn.
    static imaging::TFloatRect RotateCropRect(const imaging::TFloatRect& Rect, bool Clockwise);
    // -100 when the file's own black level is at least 100, otherwise 0.
    static int32_t BlackLevelMinimumFor(int32_t FileBlackLevel);

public slots:
    // Opens a RAW file into the editor. Nothing happens for the file already in the editor
    // unless ForceLoad. A file that cannot be opened gives errorOccurred and leaves the editor
    // as it was. ForceFullSize develops at full size whatever the quick preview says.
    void LoadImageToEditor(const QString& FilePath, bool ForceFullSize = false, bool ForceLoad = false);
    // Empties the editor: no file, no bitmaps.
    void UnloadImageFromEditor();

    // MenuItemQuickPreview: half size or full size, re-developed at once when Develop.
    void SetQuickPreview(bool On, bool Develop = true);
    // The pipeline: history and per-folder memory for an effective change, then development
    // (only when a development field, the size or the turn changed) and corrections on the worker.
    void UpdateData(bool ForceFullSize = false);

    void Undo();
    void Redo();
    // The preset list's change handler (CB_EditorPresetChange without the delete button, which
    // the window enables from PresetsEditor().Entry(i)->IsStandard).
    void EditorPresetChanged();
    // Re-selects the preset matching the controls in the list of Type; returns its index.
    int UpdatePresetComboBox(state::TParamsType Type = state::ptEditor);
    // Puts the file's own parameters into the document.
    void SetBaseRAWParamsToInterface();
    // Selects "Авто" and puts the file's own parameters into the document.
    void ResetEditorParams();
    // ButtonResetParamsClick after the user said yes: also forgets the crop.
    void ResetAll();
    // The rotate buttons: turns the picture and its crop frame, re-develops at once.
    void Rotate(bool Clockwise);

    // Compare: shows the compare image over the view's size (when it is not developed yet, it is
    // shown as soon as it is, unless HideOriginalImage came first) / the processed image again.
    void ShowOriginalImage();
    void HideOriginalImage();

    // Crop dialog hooks: BeginCrop shows the uncropped view and returns the fields to give the
    // dialog; EndCrop takes the dialog's fields when Accepted and crops the view again.
    state::EditorCropFields BeginCrop();
    void EndCrop(bool Accepted, const state::EditorCropFields& Fields);

    // For the save and print pages: develops the shown image at full size when the editor shows
    // a half-size preview of it, then gives fullSizeImageReady (at once when nothing is to do).
    void GetFullSizeImage();
    // Marks a file (by default the one in the editor) as saved in its folder's memory.
    bool MarkFileAsSaved(const QString& FileName = QString());

    // Stops every development in progress (at exit, with raw::CancelRAWProcessing).
    void CancelAll();

signals:
    // SetLock: input locked while a file loads; the window keeps repainting.
    void lockChanged(bool Locked);
    // A development or corrections job is running.
    void busyChanged(bool Busy);
    // Progress of the running development: Position of Maximum; hidden again at Position -1.
    void progressChanged(int Position, int Maximum);
    // The zoom view's bitmap changed (null when the editor was emptied).
    void viewImageChanged(dravik::editor::BitmapPtr Image);
    // LevelsHistogram() has a new value.
    void levelsHistogramChanged();
    // The file is in the editor with its first preview shown.
    void imageLoaded(const QString& FilePath);
    // The compare image is ready.
    void originalImageReady();
    // Answer to GetFullSizeImage: the full-size processed image.
    void fullSizeImageReady(dravik::editor::BitmapPtr Image);
    // Undo and redo availability (UpdateHistoryButtons).
    void historyChanged(bool CanUndo, bool CanRedo);
    // The preset selected in the list of Type changed to Index.
    void presetSelected(dravik::state::TParamsType Type, int Index);
    // The per-folder memory now holds settings for the file (repaint its thumbnail marks).
    void paramsStored(const QString& FilePath);
    // The file was marked as saved (redraw its thumbnail cell).
    void fileMarkedSaved(const QString& FileName);
    // Something went wrong; a Russian message naming the file, to be shown as it is.
    void errorOccurred(const QString& Message);
    // The photograph loaded, but part of its picture is missing (a damaged file); Russian.
    void pictureDamaged(const QString& Message);

private:
    struct Engine;
    struct RenderRequest;
    struct RenderResult;
    struct OpenResult;
    struct OriginalResult;

    void onEdited();
    void showSoon();
    bool developsAgain();
    void changeNow();
    void syncTurn();
    void setLock(bool Locked);
    void setBusy(bool Busy);
    void emitHistory();
    void requestRender(bool ForceFullSize, bool Crop);
    void requestOriginal();
    void developOriginal();
    void onOpened(const OpenResult& Result);
    void onRendered(const RenderResult& Result);
    void onPreview(uint64_t Generation, BitmapPtr Image);
    void requestLevelsHistogram();
    void onLevelsHistogram(BitmapPtr Colour, HistogramPtr Histogram);
    static void waitForTests(const std::stop_token& Stop);
    void requestEarlyPreview(uint64_t LoadGeneration, const QString& Path, bool ForceFullSize);
    void onEarlyPreview(uint64_t LoadGeneration, BitmapPtr Image);
    void onOriginal(const OriginalResult& Result);
    void showStretchedOriginal();
    void finishLoad();
    void updateData(bool ForceFullSize, bool Record = true);
    bool bringBackStored(const QString& Path);
    void startParamsWriter(const QString& AppDataDir);
    void onParamsLanded(const QString& Path, bool Edited, bool Ok);
    state::PresetComboBox* presetBox(state::TParamsType Type) const;
    void showPresetList(state::TParamsType Type, int SelectItem);
    QString selectedPresetID() const;
    void onCompare(uint64_t Generation, BitmapPtr Image);
    void reportProgress(int Position);
    void storePending();
    void stepHistory(bool Forward);
    std::function<void(raw::TProgressEvent, int)> progressCallback();

    TEditorForm* FForm = nullptr;
    raw::TEXIFData FExif;
    std::unique_ptr<EditDocument> FDoc;
    std::unique_ptr<state::TPresets> FPresetsEditor;
    std::unique_ptr<state::TPresets> FPresetsSave;
    std::unique_ptr<state::TParamsLastUsed> FParamsLastUsed;
    // The per-folder memory's writes, off the UI thread (flushed before the helper goes).
    std::unique_ptr<state::TParamsWriter> FParamsWriter;
    std::atomic<int> FStoresLanding {0}; // landed stores whose answer is on its way to the UI thread
    QTimer* FTimerChangeParams = nullptr;
    QTimer* FTimerRedevelop = nullptr; // the pause before a development a change needs

    QString FPathCurrentImg;
    QString FPathSelectedImg;
    QString FPathLoading;
    bool FOrigNeedsUpdate = false;
    bool FFullSizeChanged = true;
    bool FViewIsFullSize = false;
    bool FFullSizeWanted = false;
    bool FLoading = false;
    bool FLoadForceFullSize = false;
    bool FBusy = false;
    bool FOriginalShown = false;
    bool FCompareWanted = false;
    bool FPreviewShown = false;
    bool FEarlyPreviewPending = false; // the preview job started with the load has not answered
    int32_t FBlackLevelMinimum = -100;

    BitmapPtr FView;
    BitmapPtr FProcessed; // ImageProcessed: the view while the original is shown
    BitmapPtr FImageFromLibraw;
    BitmapPtr FImageBeforeLevels;
    HistogramPtr FLevelsHistogram;
    BitmapPtr FImageOriginal;

    uint64_t FLoadGeneration = 0;
    uint64_t FRenderGeneration = 0;
    uint64_t FOriginalGeneration = 0;
    uint64_t FCompareGeneration = 0;
    bool FOpening = false;      // from LoadImageToEditor until the open's answer is applied
    bool FStorePending = false; // the per-folder memory is written after the next picture
    bool FOriginalDue = false;  // the compare image is out of date once the next picture is shown
    int FOriginalFlip = -1;     // orientation of FImageOriginal
    bool FOriginalHalfSize = false; // FImageOriginal was developed at half size
    bool FCompareUsed = false;      // compare was asked for on this photograph
    bool FOriginalPending = false;  // a compare image is being developed
    std::unique_ptr<RenderRequest> FLastRender; // the last render asked for
    // The decoder's parameters as the UI thread sees them (base and current, turn included, kept
    // in step with the document); it never opens a file: the workers' decoders do.
    std::unique_ptr<raw::TPyLibraw> FParamsDecoder;

    std::unique_ptr<Engine> FEngine; // last: its threads are joined before the rest goes away
};

} // namespace dravik::editor

Q_DECLARE_METATYPE(dravik::editor::BitmapPtr)
