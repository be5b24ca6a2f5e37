/*
 * Runs a three-page batch conversion wizard on a QStackedWidget: choose photographs, choose
 * develop and save settings and a destination, then run. ButtonNextClick moves forward only after
 * it has checked the selection or the destination. On entering the last page it stores the
 * destination, and StartBatch builds a TBatchConfig and starts a TThreadBatch; the worker's
 * callbacks come back through a QtUiThreadInvoker and update the progress, the preview and the
 * failure lists. FFinished changes what the buttons mean: Next opens the folder and Cancel closes
 * with Accepted. FRunDialog, FPickFolder and FOpenFolder hold the modal and external calls as
 * replaceable functions, and StopWorker runs before a new run, on rejection and in the destructor.
 */
#include "TFormBatchProc.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "batch/IUiThreadInvoker.h"
#include "batch/TThreadBatch.h"
#include "state/SettingsStore.h"
#include "state/TPresets.h"

namespace dravik::app {

namespace {

// Used as the window title and the caption of the wizard's messages.
const QString kCaption = QStringLiteral("Пакетная обработка");

// A page title drawn a quarter larger than the label's default font, for example 9 pt becomes
// 11.25 pt.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    label->setFont(f);
    return label;
}

// A link-like label ("Выбрать все"), underlined while the mouse is over it.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& name, const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        // Uses the palette's link colour so the label reads as a link.
        setForegroundRole(QPalette::Link);
    }
    // Optional: with no handler set, a click does nothing.
    std::function<void()> clicked;

protected:
    void enterEvent(QEnterEvent*) override { underline(true); }
    void leaveEvent(QEvent*) override { underline(false); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The handler runs only if the mouse is released inside the label, so pressing and
        // dragging away cancels the click.
        if (rect().contains(e->position().toPoint()) && clicked)
            clicked();
    }

private:
    void underline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }
};

// The folder edit: a double-click browses.
class FolderEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // While this is unset, a double-click keeps the line edit's own behaviour.
    std::function<void()> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (doubleClicked)
            doubleClicked();
        else
            QLineEdit::mouseDoubleClickEvent(e);
    }
};

// The object names set by these helpers let widgets be looked up by name.
QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QRadioButton* radio(const QString& name, const QString& text, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// The preset names of a list without "Пользовательский", "Авто" first.
QStringList presetNames(const state::TPresets* presets)
{
    // A null list gives an empty combo box.
    QStringList names;
    if (!presets)
        return names;
    // The list's order is kept and only the entry whose DisplayedName equals PresetNameUser() is
    // skipped.
    for (int i = 0; i < presets->Count(); ++i)
        if (presets->Entry(i)->DisplayedName != state::PresetNameUser())
            names << presets->Entry(i)->DisplayedName;
    return names;
}

} // namespace

// By default a dialog runs modally through exec, a folder is picked with the standard directory
// dialog starting at the current text, and a folder is opened in the system's file manager through
// QDesktopServices.
TFormBatchProc::TFormBatchProc(TBatchWizardContext context, QWidget* parent)
    : QDialog(parent), FContext(std::move(context)), FRunDialog([](QDialog& d) { return d.exec(); }),
      FPickFolder([this](const QString& start) {
          return QFileDialog::getExistingDirectory(this, QStringLiteral("Папка сохранения"), start);
      }),
      FOpenFolder([](const QString& dir) { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); })
{
    setObjectName(QStringLiteral("FormBatchProc"));
    setWindowTitle(kCaption);
    setFixedSize(644, 421);

    FPages = new QStackedWidget(this);

    // Page 0: the photographs.
    auto* page0 = new QWidget(FPages);
    auto* l0 = new QVBoxLayout(page0);
    l0->addWidget(heading(QStringLiteral("Выберите фотографии для обработки"), page0));
    FSelection = new BatchSelectionModel(this);
    // Every photograph starts unselected, because setFiles clears the flags.
    FSelection->setFiles(FContext.Files, FContext.Thumbnail);
    FGrid = new QListView(page0);
    FGrid->setObjectName(QStringLiteral("BrowserImgsBatch"));
    FGrid->setViewMode(QListView::IconMode);
    FGrid->setResizeMode(QListView::Adjust);
    FGrid->setMovement(QListView::Static);
    FGrid->setUniformItemSizes(true);
    // The view's own selection is off; a cell counts as chosen only through the model's
    // SelectedRole.
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setModel(FSelection);
    FGrid->setItemDelegate(new BatchSelectionDelegate(FGrid));
    connect(FGrid, &QListView::clicked, this, [this](const QModelIndex& i) { FSelection->toggle(i.row()); });
    connect(FGrid, &QListView::activated, this, [this](const QModelIndex& i) {
        // Enter and Space on the focused photograph toggle it as well.
        if (QApplication::mouseButtons() == Qt::NoButton)
            FSelection->toggle(i.row());
    });
    l0->addWidget(FGrid, 1);
    FPanelSelection = new QWidget(page0);
    FPanelSelection->setObjectName(QStringLiteral("PanelSelection"));
    auto* sel = new QHBoxLayout(FPanelSelection);
    sel->setContentsMargins(0, 0, 0, 0);
    auto* all = new LinkLabel(QStringLiteral("LabelSelectAll"), QStringLiteral("Выбрать все"), FPanelSelection);
    auto* none = new LinkLabel(QStringLiteral("LabelSelectNone"), QStringLiteral("Снять выделение"), FPanelSelection);
    all->clicked = [this] { FSelection->setAll(true); };
    none->clicked = [this] { FSelection->setAll(false); };
    sel->addWidget(all);
    sel->addWidget(none);
    sel->addStretch(1);
    l0->addWidget(FPanelSelection);
    FPages->addWidget(page0);

    // Page 1: the settings.
    auto* page1 = new QWidget(FPages);
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(heading(QStringLiteral("Задайте параметры конвертации и сохранения"), page1));
    auto* develop = new QGroupBox(QStringLiteral("Настройки конвертации:"), page1);
    auto* ld = new QGridLayout(develop);
    FUseMainEditor = radio(QStringLiteral("RB_UseMainEditorParams"), QStringLiteral("Использовать настройки из редактора"), develop);
    FUseMainEditor->setToolTip(QStringLiteral("Применить текущие настройки из раздела \"Редактор\""));
    FUseEditorPreset = radio(QStringLiteral("RB_UseEditorPreset"), QStringLiteral("Выбрать пресет"), develop);
    FEditorPreset = new QComboBox(develop);
    FEditorPreset->setObjectName(QStringLiteral("CB_EditorPreset"));
    FUseLast = radio(QStringLiteral("RB_UseLastParams"), QStringLiteral("Последние настройки фото (при наличии)"), develop);
    FUseLast->setToolTip(QStringLiteral("Если фотография редактировалась ранее, использовать её последние настройки.\r\n"
                                        "Иначе - применить автонастройку."));
    ld->addWidget(FUseMainEditor, 0, 0, 1, 2);
    ld->addWidget(FUseEditorPreset, 1, 0);
    ld->addWidget(FEditorPreset, 1, 1);
    ld->addWidget(FUseLast, 2, 0, 1, 2);
    l1->addWidget(develop);
    auto* save = new QGroupBox(QStringLiteral("Настройки сохранения:"), page1);
    auto* ls = new QGridLayout(save);
    FUseMainSave = radio(QStringLiteral("RB_UseMainSaveParams"), QStringLiteral("Использовать настройки из редактора"), save);
    FUseMainSave->setToolTip(QStringLiteral("Применить текущие настройки из раздела \"Сохранение\""));
    FUseSavePreset = radio(QStringLiteral("RB_UseSavePreset"), QStringLiteral("Выбрать пресет"), save);
    FSavePreset = new QComboBox(save);
    FSavePreset->setObjectName(QStringLiteral("CB_SavePreset"));
    ls->addWidget(FUseMainSave, 0, 0, 1, 2);
    ls->addWidget(FUseSavePreset, 1, 0);
    ls->addWidget(FSavePreset, 1, 1);
    l1->addWidget(save);
    auto* dest = new QGroupBox(QStringLiteral("Папка сохранения обработанных изображений:"), page1);
    auto* lt = new QGridLayout(dest);
    FUseSrcDir = new QCheckBox(QStringLiteral("Использовать папку исходных RAW-файлов"), dest);
    FUseSrcDir->setObjectName(QStringLiteral("CheckBoxUseSrcDir"));
    auto* edit = new FolderEdit(dest);
    edit->doubleClicked = [this] { ButtonBrowseClick(); };
    FDst = edit;
    FDst->setObjectName(QStringLiteral("DirectoryEditDst"));
    // The edit accepts at most 255 characters of path.
    FDst->setMaxLength(255);
    FBrowse = button(QStringLiteral("ButtonBrowse"), QStringLiteral("Обзор..."), dest);
    FOpenDst = button(QStringLiteral("ButtonOpenDstDir"), QStringLiteral("Открыть папку"), dest);
    lt->addWidget(FUseSrcDir, 0, 0, 1, 3);
    lt->addWidget(FDst, 1, 0);
    lt->addWidget(FBrowse, 1, 1);
    lt->addWidget(FOpenDst, 1, 2);
    l1->addWidget(dest);
    l1->addStretch(1);
    FPages->addWidget(page1);

    // Page 2: the run.
    auto* page2 = new QWidget(FPages);
    auto* l2 = new QVBoxLayout(page2);
    l2->addWidget(heading(QStringLiteral("Выполнение обработки"), page2));
    FLabelProcess = new QLabel(page2);
    FLabelProcess->setObjectName(QStringLiteral("LabelProcess"));
    l2->addWidget(FLabelProcess);
    FProgress = new QProgressBar(page2);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    FProgress->hide();
    l2->addWidget(FProgress);
    FImgLastProc = new QLabel(page2);
    FImgLastProc->setObjectName(QStringLiteral("ImgLastProc"));
    FImgLastProc->setAlignment(Qt::AlignCenter);
    // The Ignored policy stops a large pixmap from growing the layout, and showLastImage fits the
    // picture to the label instead.
    FImgLastProc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // StrongFocus lets UpdateButtons park the focus here on the run page, away from the buttons.
    FImgLastProc->setFocusPolicy(Qt::StrongFocus);
    l2->addWidget(FImgLastProc, 1);
    FReport = new QPlainTextEdit(page2);
    FReport->setObjectName(QStringLiteral("TextBatchReport"));
    FReport->setReadOnly(true);
    FReport->setMaximumHeight(70);
    FReport->hide();
    l2->addWidget(FReport);
    FPages->addWidget(page2);

    FPrev = button(QStringLiteral("ButtonPrev"), QStringLiteral("Назад"), this);
    FNext = button(QStringLiteral("ButtonNext"), QStringLiteral("Далее"), this);
    FCancel = button(QStringLiteral("ButtonCancel"), QStringLiteral("Отмена"), this);
    FPrev->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(FPrev);
    bottom->addWidget(FNext);
    bottom->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    layout->addLayout(bottom);

    // Presets of the main window's lists, "Авто" first and "Пользовательский" left out.
    FEditorPreset->addItems(presetNames(FContext.EditorPresets));
    FSavePreset->addItems(presetNames(FContext.SavePresets));
    // Without save presets the preset choice for saving is disabled.
    FUseSavePreset->setEnabled(FSavePreset->count() > 0);

    // With a photograph in the editor its settings come first; otherwise presets.
    FUseMainEditor->setEnabled(FContext.PhotoOpen);
    FUseMainSave->setEnabled(FContext.PhotoOpen);
    // These checks happen before the toggled connections exist, so the enabled states are synced
    // by the explicit call below.
    if (FContext.PhotoOpen) {
        FUseMainEditor->setChecked(true);
        FUseMainSave->setChecked(true);
    } else {
        FUseEditorPreset->setChecked(true);
        FUseSavePreset->setChecked(true);
    }

    // A stored destination wins; with none stored, DefaultDestination supplies one.
    QString dst = state::SettingsStore::RegReadString(state::settings::kBatchOutputDir);
    FDst->setText(dst.isEmpty() ? DefaultDestination() : dst);

    // Each toggle of these buttons re-runs RadioButtonParamsClick, so every widget that depends on
    // a choice follows it.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(FUseMainEditor), static_cast<QAbstractButton*>(FUseEditorPreset),
                               static_cast<QAbstractButton*>(FUseLast), static_cast<QAbstractButton*>(FUseMainSave),
                               static_cast<QAbstractButton*>(FUseSavePreset), static_cast<QAbstractButton*>(FUseSrcDir)})
        connect(b, &QAbstractButton::toggled, this, &TFormBatchProc::RadioButtonParamsClick);
    // Typing in the edit also updates whether the folder can be opened.
    connect(FDst, &QLineEdit::textChanged, this, &TFormBatchProc::RadioButtonParamsClick);
    connect(FBrowse, &QPushButton::clicked, this, &TFormBatchProc::ButtonBrowseClick);
    connect(FOpenDst, &QPushButton::clicked, this, &TFormBatchProc::ButtonOpenDstDirClick);
    connect(FNext, &QPushButton::clicked, this, &TFormBatchProc::ButtonNextClick);
    connect(FPrev, &QPushButton::clicked, this, &TFormBatchProc::ButtonPrevClick);
    connect(FCancel, &QPushButton::clicked, this, [this] {
        // After a run, Cancel closes with Accepted and skips reject's question.
        if (FFinished) {
            done(QDialog::Accepted);
            return;
        }
        reject();
    });

    // Brings the dependent widgets in line with the radios checked above.
    RadioButtonParamsClick();
    UpdateButtons();
    FGrid->setFocus();
}

TFormBatchProc::~TFormBatchProc()
{
    // The worker is stopped and awaited before the dialog that its callbacks reach is destroyed.
    StopWorker();
}

QString TFormBatchProc::NoRawFilesText()
{
    return QStringLiteral("В текущей папке не найдено RAW-файлов.\r\nПожалуйста, перейдите в папку, содержащую файлы "
                          "фотографий.");
}

// For example (5, 0) reports five files written, (0, 3) reports that none were written and three
// were not processed, and (4, 1) reports that the run finished with errors.
QString TFormBatchProc::FinishedText(int written, int notWritten)
{
    const QString done = QStringLiteral("Пакетная обработка завершена");
    if (notWritten == 0)
        return done + QStringLiteral("!\nЗаписано файлов: %1.").arg(written);
    if (written == 0)
        return done + QStringLiteral(": ни один файл не записан.\nНе обработано файлов: %1.").arg(notWritten);
    return done + QStringLiteral(" с ошибками.\nЗаписано файлов: %1, не обработано: %2.").arg(written).arg(notWritten);
}

QString TFormBatchProc::OptimizeFailedText(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    QString text = QStringLiteral("Некоторые фотографии не удалось оптимизировать по размеру:");
    // At most six names are listed: with nine, six appear, followed by "и еще 3 файла(-ов).".
    for (int i = 0; i < names.size() && i < 6; ++i)
        text += QStringLiteral("\r\n") + names.at(i);
    if (names.size() > 6)
        text += QStringLiteral("\r\nи еще %1 файла(-ов).").arg(names.size() - 6);
    return text;
}

QString TFormBatchProc::DefaultDestination()
{
    // The user's pictures folder, even where it does not exist yet: the run creates it, which
    // serves a new user better than a relative name that would be refused.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // For example a pictures folder of /home/u/Pictures gives /home/u/Pictures/Dravik, with native
    // separators.
    if (!pictures.isEmpty() && QDir::isAbsolutePath(pictures))
        return QDir::toNativeSeparators(pictures) + QDir::separator() + QStringLiteral("Dravik");
    return QStringLiteral("Изображения") + QDir::separator() + QStringLiteral("Dravik");
}

int TFormBatchProc::currentPage() const
{
    return FPages->currentIndex();
}

bool TFormBatchProc::isRunning() const
{
    // A worker that is still running no longer counts once the wizard has marked the run finished.
    return FWorker && FWorker->IsRunning() && !FFinished;
}

// -1 means no run has been started.
qint64 TFormBatchProc::runMemoryBudget() const { return FWorker ? FWorker->Config().MemoryBudget : -1; }

int TFormBatchProc::filesInProgress() const
{
    return isRunning() ? FWorker->FilesInProgress() : 0;
}

void TFormBatchProc::pauseRun()
{
    // Pausing and resuming do nothing without a running conversion.
    if (isRunning())
        FWorker->SetPaused(true);
}

void TFormBatchProc::resumeRun()
{
    if (isRunning())
        FWorker->SetPaused(false);
}

void TFormBatchProc::message(const QString& caption, const QString& text, int icon)
{
    // FRunDialog shows the box, modally by default.
    QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, this);
    FRunDialog(box);
}

void TFormBatchProc::RadioButtonParamsClick()
{
    // Each preset combo is enabled only with its radio. The folder edit and Browse are disabled
    // while the source folder is used, and Open Folder follows only whether the edit holds text.
    FEditorPreset->setEnabled(FUseEditorPreset->isChecked());
    FSavePreset->setEnabled(FUseSavePreset->isChecked());
    FDst->setEnabled(!FUseSrcDir->isChecked());
    FBrowse->setEnabled(!FUseSrcDir->isChecked());
    FOpenDst->setEnabled(!FDst->text().isEmpty());
}

void TFormBatchProc::UpdateButtons()
{
    // The button layout is derived from the page. Page 1 also clears FFinished, and on page 2 Back
    // stays disabled until the run ends.
    const int page = FPages->currentIndex();
    FPanelSelection->setVisible(page == 0);
    if (page == 0) {
        FPrev->hide();
        FNext->setText(QStringLiteral("Далее"));
        FNext->setDefault(true);
    } else if (page == 1) {
        FPrev->show();
        FPrev->setEnabled(true);
        FNext->show();
        FNext->setText(QStringLiteral("Конвертировать"));
        FNext->setDefault(true);
        FNext->setFocus();
        FCancel->setText(QStringLiteral("Отмена"));
        FCancel->setDefault(false);
        FFinished = false;
    } else {
        FPrev->setEnabled(FFinished);
        // After the run, Next keeps the "Открыть папку" text that BatchFinishedCallback set.
        if (!FFinished) {
            FNext->setText(QStringLiteral("Свернуть"));
            FNext->setDefault(false);
        }
        FImgLastProc->setFocus();
    }
}

QString TFormBatchProc::destinationFolder() const
{
    return FUseSrcDir->isChecked() ? FContext.SourceFolder : FDst->text();
}

bool TFormBatchProc::CheckDestination(const QString& input)
{
    // An empty argument means the folder that the current choices point to.
    const QString path = input.isEmpty() ? destinationFolder() : input;
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return true;
    // A full path is created with its missing parents; a relative or empty one is refused.
    if (!path.isEmpty() && QDir::isAbsolutePath(path)) {
        // mkpath's result is not used; the directory is checked again instead.
        QDir().mkpath(path);
        if (QFileInfo(path).isDir())
            return true;
    }
    // The user sees the rejected path and the caller gets false.
    message(kCaption, QStringLiteral("Путь \"%1\" некорректен. Пожалуйста, проверьте правильность ввода.").arg(path),
            QMessageBox::Information);
    return false;
}

void TFormBatchProc::ButtonBrowseClick()
{
    // A cancelled picker returns an empty string, which leaves the edit unchanged.
    const QString chosen = FPickFolder(FDst->text());
    if (!chosen.isEmpty())
        FDst->setText(QDir::toNativeSeparators(chosen));
}

void TFormBatchProc::ButtonOpenDstDirClick()
{
    const QString dir = destinationFolder();
    // CheckDestination may create the folder first, or report the path and skip opening it.
    if (CheckDestination(dir))
        FOpenFolder(dir);
}

void TFormBatchProc::ButtonNextClick()
{
    const int page = FPages->currentIndex();
    if (page == 0) {
        // With nothing chosen the wizard stays on the first page.
        if (FSelection->selectedCount() == 0)
            message(kCaption, QStringLiteral("Для того чтобы продолжить, пожалуйста, выберите обрабатываемые фотографии"),
                    QMessageBox::Information);
        else
            FPages->setCurrentIndex(1);
    } else if (page == 1) {
        if (CheckDestination({})) {
            // The edit's text is stored even when the source folder is chosen.
            state::SettingsStore::RegWriteString(state::settings::kBatchOutputDir, FDst->text());
            FPages->setCurrentIndex(2);
            // The page is switched first, so that when StartBatch finishes at once and sets
            // FFinished, UpdateButtons below keeps Next as "Открыть папку".
            StartBatch();
        }
    } else if (FFinished) {
        ButtonOpenDstDirClick();
    } else if (isRunning()) {
        // While running, Next minimizes the main window as well as the wizard.
        if (parentWidget())
            parentWidget()->window()->showMinimized();
        showMinimized();
    }
    UpdateButtons();
}

void TFormBatchProc::ButtonPrevClick()
{
    // Leaving the run page drops the preview, the report and the progress and clears FFinished, so
    // a later run starts from a clean state.
    if (FPages->currentIndex() == 2) {
        FLastImage = QImage();
        FImgLastProc->clear();
        FReport->hide();
        FFinished = false;
        FNext->show();
        FProgress->hide();
        FLabelProcess->clear();
    }
    // Back never goes below page 0.
    FPages->setCurrentIndex(std::max(0, FPages->currentIndex() - 1));
    UpdateButtons();
}

void TFormBatchProc::StartBatch()
{
    StopWorker();
    // The invoker is created once and reused by later runs.
    if (!FInvoker)
        FInvoker = std::make_unique<batch::QtUiThreadInvoker>(this);
    // Counters and lists from an earlier run are cleared before the new worker can report.
    FOptimizeFailed.clear();
    FFailed.clear();
    FFilesFinished = 0;
    FFilesWritten = 0;
    FReport->clear();
    FReport->hide();
    FFinished = false;

    batch::TBatchConfig config;
    config.SourceDirectory = FContext.SourceFolder;
    config.DestinationDirectory = destinationFolder();
    QDir().mkpath(config.DestinationDirectory);
    // The worker gets the selected captions in grid order.
    config.Files = FSelection->selectedNames();
    config.AppDataDirectory = state::SettingsStore::AppDataDir();
    // Batch-converted photographs keep their shooting data (capture date, exposure, lens) as the
    // editor's saves do: a photo library sorts and describes them by it.
    config.WriteExif = true;
    // As many photographs at once as there are cores, as long as their developments fit into the
    // memory the machine can spare: a large one waits for the others instead of pushing the
    // machine into swap or its control group's limit.
    config.MemoryBudget = batch::RunMemoryBudget(batch::AvailableMemoryBytes());
    // The preview needs no more than the view's size.
    config.LastImageMaxSide = std::max(FImgLastProc->width(), FImgLastProc->height()) * 2;

    // One step per selected file.
    FProgress->setMaximum(int(config.Files.size()));
    FProgress->setValue(0);
    FProgress->show();
    FLabelProcess->setText(QStringLiteral("Пожалуйста, подождите..."));

    // The editor's current state is sent as a preset of type ptEditor. A chosen preset that is no
    // longer found, for example when the combo is empty, falls back to each photograph's own
    // settings, just as "last settings" does.
    if (FUseMainEditor->isChecked()) {
        FPresProc = {};
        FPresProc.ParamsType = state::ptEditor;
        FPresProc.ParamsEditor = FContext.EditorState;
        config.Processing = batch::TProcessingMode::Preset;
        config.ProcessingPreset = FPresProc;
    } else {
        const int i = FContext.EditorPresets ? FContext.EditorPresets->FindByName(FEditorPreset->currentText()) : -1;
        if (FUseLast->isChecked() || i < 0) {
            config.Processing = batch::TProcessingMode::OwnSettings;
        } else {
            config.Processing = batch::TProcessingMode::Preset;
            config.ProcessingPreset = *FContext.EditorPresets->Entry(i);
        }
    }
    // Without the editor's save settings and without a matching preset, config.Save keeps its
    // default value.
    if (FUseMainSave->isChecked()) {
        FPresSave = {};
        FPresSave.ParamsType = state::ptSave;
        FPresSave.ParamsSave = FContext.SaveState;
        config.Save = FPresSave.ParamsSave;
    } else {
        const int i = FContext.SavePresets ? FContext.SavePresets->FindByName(FSavePreset->currentText()) : -1;
        if (i >= 0)
            config.Save = FContext.SavePresets->Entry(i)->ParamsSave;
    }

    batch::TBatchCallbacks callbacks;
    // Each callback goes through FInvoker, so it runs on the dialog's thread, where the widgets
    // may be touched.
    callbacks.FileFinished = [this](const batch::TBatchFileReport& r) { BatchProcessingCallback(r); };
    callbacks.Error = [this](const batch::TBatchError& e) { BatchErrorCallback(e.Kind, e.Message); };
    callbacks.Finished = [this](const batch::TBatchSummary&) { BatchFinishedCallback(); };
    FWorker = std::make_unique<batch::TThreadBatch>(callbacks, FInvoker.get());
    // When the start is refused, the error and the finish are reported synchronously, still inside
    // StartBatch.
    if (!FWorker->StartProcessing(std::move(config))) {
        // Nothing to do or nowhere to write: say why and end at once.
        const QString problem = FWorker->StartProblem();
        if (!problem.isEmpty())
            BatchErrorCallback(QStringLiteral("StartError"), problem);
        BatchFinishedCallback();
    }
}

void TFormBatchProc::StopWorker()
{
    if (!FWorker)
        return;
    // Stop, then wait: the thread has ended before the object it uses is destroyed.
    FWorker->StopProcessing();
    FWorker->WaitFor();
    FWorker.reset();
}

void TFormBatchProc::BatchProcessingCallback(const batch::TBatchFileReport& r)
{
    // r.Finished counts files done so far, for example 3 of 10 shows as "3 / 10".
    FProgress->setValue(r.Finished);
    FLabelProcess->setText(QStringLiteral("%1 / %2").arg(r.Finished).arg(FProgress->maximum()));
    // A Result of -3 puts the file on the list reported at the end.
    if (r.Result == -3)
        FOptimizeFailed << r.FileName;
    using batch::TFileOutcome;
    // Only the latest count is kept; files not written are counted as finished minus written.
    FFilesFinished = r.Finished;
    if (r.Outcome == TFileOutcome::Written)
        ++FFilesWritten;
    // Every outcome that is neither written nor otherwise neutral is listed with its message, or
    // with a generic reason when the message is empty.
    if (r.Outcome == TFileOutcome::Skipped || r.Outcome == TFileOutcome::DevelopFailed
        || r.Outcome == TFileOutcome::WriteFailed) {
        const QString reason = r.Message.isEmpty() ? QStringLiteral("файл не обработан") : r.Message;
        FFailed << r.FileName + QStringLiteral(": ") + reason;
    }
    // The preview shows the last photograph converted; a file that gave no picture leaves it.
    const imaging::Bitmap32& last = r.LastImage;
    if (last.isEmpty())
        return;
    // A QImage built on foreign bits does not own them, so copy() makes a deep copy that outlives
    // the report.
    FLastImage = QImage(reinterpret_cast<const uchar*>(last.bits()), last.width(), last.height(),
                        int(last.bytesPerLine()), QImage::Format_RGB32)
                     .copy();
    showLastImage();
}

// The last picture, fitted into the view (both sides, so a wide picture in a narrow view is not cut).
void TFormBatchProc::showLastImage()
{
    if (FLastImage.isNull()) {
        FImgLastProc->clear();
        return;
    }
    // A 1200×800 image in a 600×300 label becomes 450×300.
    const QSize fitted = FLastImage.size().scaled(FImgLastProc->contentsRect().size(), Qt::KeepAspectRatio);
    // A label with no area yet, for example before the page is shown, keeps its current picture.
    if (fitted.isEmpty())
        return;
    FImgLastProc->setPixmap(QPixmap::fromImage(FLastImage.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TFormBatchProc::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The picture is refitted whenever the dialog is resized.
    showLastImage();
}

void TFormBatchProc::BatchErrorCallback(const QString& kind, const QString& text)
{
    // Kind and text are joined, for example "StartError: " followed by the worker's StartProblem.
    message(QStringLiteral("Ошибка"),
            QStringLiteral("При выполнении пакетной обработки произошла ошибка.\r\n") + kind + QStringLiteral(": ") + text,
            QMessageBox::Information);
    // After an error only the Close button is left, and FFinished makes it close with Accepted.
    FPrev->hide();
    FNext->hide();
    FCancel->setText(QStringLiteral("Закрыть"));
    FFinished = true;
}

void TFormBatchProc::BatchFinishedCallback()
{
    FFinished = true;
    FCancel->setText(QStringLiteral("Закрыть"));
    FCancel->setDefault(true);
    FNext->setText(QStringLiteral("Открыть папку"));
    FNext->setDefault(false);
    // For example 10 finished files with 7 written gives FinishedText(7, 3).
    FLabelProcess->setText(FinishedText(FFilesWritten, FFilesFinished - FFilesWritten));
    FPrev->setEnabled(true);
    // Failed files are listed in the report box under their count.
    if (!FFailed.isEmpty()) {
        FReport->setPlainText(QStringLiteral("Не обработаны (%1):\n").arg(FFailed.size()) + FFailed.join(QLatin1Char('\n')));
        FReport->show();
    }
    if (!FOptimizeFailed.isEmpty())
        message(QStringLiteral("Пакетная обработка завершена"), OptimizeFailedText(FOptimizeFailed),
                QMessageBox::Information);
}

bool TFormBatchProc::QueryCancel()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Отмена"),
                    QStringLiteral("Вы действительно хотите прервать пакетную обработку?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so pressing Enter does not abort the run.
    box.setDefaultButton(QMessageBox::No);
    // FRunDialog returns exec's result, which is the button pressed.
    const int answer = FRunDialog(box);
    return answer == QMessageBox::Yes;
}

void TFormBatchProc::reject()
{
    // Escape, "Отмена" and the window's close button: after a run the wizard closes at once,
    // otherwise only when the user confirms; a running conversion stops after the file in progress.
    if (!FFinished && !QueryCancel())
        return;
    // The worker is stopped and awaited before the dialog closes.
    StopWorker();
    // A finished run closes with Accepted; an aborted one closes with Rejected.
    FFinished ? done(QDialog::Accepted) : QDialog::reject();
}

void TFormBatchProc::closeEvent(QCloseEvent* event)
{
    // The close is ignored here, so reject alone decides whether and how the dialog closes.
    event->ignore();
    reject();
}

} // namespace dravik::app
