// The program a photographer opens, with real photographs: the main window and its editor page
// over the editor controller, from opening a photograph to presets, history and page changes.
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "SettingsSandbox.h"
#include "ScriptedWindowPlatform.h"
#include "TestSamples.h"
#include "browse/TBrowserPage.h"
#include "editor/TEditorPage.h"
#include "editor/TMainHelper.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "state/THistoryManager.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"
#include "window/BrowserPageBinding.h"
#include "window/TMainForm.h"

using dravik::app::TMainForm;
using dravik::editor::TMainHelper;
using dravik::state::SettingsStore;

namespace {

// ctest reports this exit code as a skip.
constexpr int kSkipExitCode = 77;
constexpr int kDevelopTimeoutMs = 120000;

// The main window over its own controller, its system dialogs scripted.
struct EditorWindow {
    EditorWindow()
    {
        platform.printers = QStringList {QStringLiteral("Office")};
        platform.transcript = &messages;
        form.SetPlatform(&platform);
        form.resize(1200, 800);
        form.show();
    }
    ~EditorWindow() { helper.CancelAll(); }

    // Opens a photograph as the command line does and waits until its preview is shown.
    bool open(const QString& path)
    {
        QSignalSpy loaded(&helper, &TMainHelper::imageLoaded);
        if (!form.OpenPath(path))
            return false;
        return loaded.wait(kDevelopTimeoutMs) && waitIdle();
    }
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !helper.IsBusy() && !helper.IsLoading() && !helper.IsChangePending(); },
            kDevelopTimeoutMs);
    }
    QSlider* bar(const char* name) const { return form.findChild<QSlider*>(QString::fromLatin1(name)); }
    QToolButton* button(const char* name) const { return form.findChild<QToolButton*>(QString::fromLatin1(name)); }
    QComboBox* presets() const { return form.EditorPage()->CB_EditorPreset(); }

    // Counts from now on: the pictures shown and the writes of the folder's memory.
    void watch()
    {
        images.clear();
        stored.clear();
    }

    dravik::test::ScriptedWindowPlatform platform;
    QStringList messages;
    TMainHelper helper {SettingsStore::AppDataDir()};
    TMainForm form {helper};
    QSignalSpy images {&helper, &TMainHelper::viewImageChanged};
    QSignalSpy stored {&helper, &TMainHelper::paramsStored};
};

} // namespace

class TEditorWindowTest : public QObject {
    Q_OBJECT
    dravik::test::SettingsSandbox FSandbox;
    QTemporaryDir FPhotos; // copies of the samples: the per-folder memory writes beside them
    QString FSample;
    int FCopies = 0;
    // A copy of the sample in a folder of its own, so no test sees another's remembered settings.
    QString freshPhoto()
    {
        const QString dir = FPhotos.filePath(QString::number(++FCopies));
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/canon_eos_6d.dng");
        return QFile::copy(FSample, path) ? path : QString();
    }

private slots:
    void initTestCase();
    void init() { dravik::raw::CancelRAWProcessing = false; }
    void openingAPhotographShowsItInTheEditor();
    void theEmbeddedPreviewShowsFirstAtTheSameFit();
    void brightnessMovesShowAtOnceAndGiveOneHistoryEntry();
    void gammaChangeDevelopsOnce();
    void gammaDragDevelopsOnceTheMovementPauses();
    void undoEnablesRedo();
    void presetSaveAndDeleteThroughTheDialogs();
    void pageChangesKeepThePhotograph();
    void rotateAndCompare();
    void unreadablePhotographGivesAMessageAndChangesNothing();
    void folderGoesToTheBrowserAndItsPhotographToTheEditor();
};

void TEditorWindowTest::initTestCase()
{
    const QString sample = dravik::test::samplePath(QStringLiteral("canon_eos_6d.dng"));
    if (sample.isEmpty()) {
        std::fprintf(stderr, "SKIP: sample canon_eos_6d.dng not found in %s (set DRAVIK_SAMPLES_DIR)\n",
            qPrintable(dravik::test::samplesDir()));
        std::exit(kSkipExitCode);
    }
    QVERIFY(FPhotos.isValid());
    FSample = sample;
}

void TEditorWindowTest::openingAPhotographShowsItInTheEditor()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgBrowser));
    QVERIFY(w.open(photo));
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgEditor));
    QVERIFY(w.form.PageButton(TMainForm::pgEditor)->isChecked());
    QCOMPARE(w.helper.PathCurrentImg(), photo);
    QCOMPARE(w.presets()->currentText(), QStringLiteral("Авто"));
    QVERIFY(!w.form.EditorPage()->ButtonEditorPresetDelete()->isEnabled());
    QCOMPARE(w.helper.HistoryManager().Count(), 0);
    QVERIFY(!w.button("ButtonUndo")->isEnabled());
    QVERIFY(!w.button("ButtonRedo")->isEnabled());
    // The preview is shown, fitted, without a copy, and the window is unlocked again.
    dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    QVERIFY(!view->Bitmap().isEmpty());
    QCOMPARE(static_cast<const void*>(&view->Bitmap()), static_cast<const void*>(w.helper.ViewImage().get()));
    QVERIFY(view->IsFitMode());
    QVERIFY(!view->ProgressBar()->isVisible());
    QVERIFY(w.form.findChild<QWidget*>(QStringLiteral("PageControl"))->isEnabled());
    QVERIFY(w.form.findChild<QWidget*>(QStringLiteral("PanelTop"))->isEnabled());
    QVERIFY(w.messages.isEmpty());
}

// While the first development runs, the view paints the file's embedded preview at the size the
// developed picture will have; the picture then takes its place without a change of the fit.
void TEditorWindowTest::theEmbeddedPreviewShowsFirstAtTheSameFit()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    struct Shown {
        bool preview;
        int developments;
        QSize size;
        double zoom;
        QSize viewport;
    };
    QList<Shown> shown;
    QObject::connect(&w.helper, &TMainHelper::viewImageChanged, view, [&](dravik::editor::BitmapPtr image) {
        if (image)
            shown.append({w.helper.IsEmbeddedPreviewShown(), w.helper.DevelopmentCount(),
                QSize(view->Bitmap().width(), view->Bitmap().height()), view->CurrentZoom(),
                view->ImgView32()->viewport()->size()});
    });
    TMainHelper::setDevelopDelayForTests(300);
    const bool opened = w.open(photo);
    TMainHelper::setDevelopDelayForTests(0);
    QVERIFY(opened);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].preview);
    QCOMPARE(shown[0].developments, 0);
    QVERIFY(!shown[1].preview);
    const QSize developed(w.helper.ViewImage()->width(), w.helper.ViewImage()->height());
    QCOMPARE(shown[0].size, developed);
    QCOMPARE(shown[1].size, developed);
    QCOMPARE(shown[0].viewport, shown[1].viewport);
    QCOMPARE(shown[0].zoom, view->CurrentZoom());
    QCOMPARE(shown[1].zoom, view->CurrentZoom());
    QVERIFY(view->IsFitMode());
    QCOMPARE(static_cast<const void*>(&view->Bitmap()), static_cast<const void*>(w.helper.ViewImage().get()));
    QCOMPARE(w.helper.HistoryManager().Count(), 0);
    QVERIFY(w.messages.isEmpty());
}

// The picture follows a correction at once, from the developed picture kept; the history and the
// folder's memory still take one entry for the whole movement, once it has rested for the delay.
void TEditorWindowTest::brightnessMovesShowAtOnceAndGiveOneHistoryEntry()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    const int developments = w.helper.DevelopmentCount();
    w.watch();
    QSlider* brightness = w.bar("TrackBarBrightness");
    brightness->setValue(10);
    QTRY_VERIFY_WITH_TIMEOUT(w.images.count() >= 1, 900);
    QVERIFY2(w.helper.IsChangePending(), "shown before the delay has passed");
    QCOMPARE(w.helper.HistoryManager().Count(), 0);
    for (int v : {20, 30, 40, 50}) {
        brightness->setValue(v);
        QTest::qWait(120);
    }
    QVERIFY(w.images.count() >= 2);
    QCOMPARE(w.stored.count(), 0);
    QVERIFY(w.waitIdle());
    QTest::qWait(1200);
    QCOMPARE(&w.form.EditorZoomView()->Bitmap(), w.helper.ViewImage().get());
    QCOMPARE(w.helper.DevelopmentCount(), developments);
    QCOMPARE(w.helper.HistoryManager().Count(), 1);
    QCOMPARE(w.stored.count(), 1);
    QVERIFY(w.button("ButtonUndo")->isEnabled());
    QCOMPARE(w.presets()->currentText(), QStringLiteral("Пользовательский"));
    // Undo brings back the picture before the whole movement.
    w.button("ButtonUndo")->click();
    QVERIFY(w.waitIdle());
    QCOMPARE(brightness->value(), 0);
}

void TEditorWindowTest::gammaChangeDevelopsOnce()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    const int developments = w.helper.DevelopmentCount();
    // The picture stays where it is while the progress bar comes and goes.
    dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    const auto geometry = [view] {
        return std::tuple(view->ImgView32()->viewport()->size(), view->CurrentZoom(),
            view->ImgView32()->viewportToBitmap(QPointF(0, 0)));
    };
    const auto before = geometry();
    int progressSeen = 0;
    QList<decltype(geometry())> during;
    connect(&w.helper, &TMainHelper::progressChanged, this, [&](int position) {
        if (position >= 0 && view->ProgressBar()->isVisible())
            ++progressSeen;
        during.append(geometry());
    });
    QSlider* gamma = w.bar("TrackBarGamma");
    gamma->setValue(gamma->value() + 20);
    QVERIFY(w.waitIdle());
    QCOMPARE(w.helper.DevelopmentCount(), developments + 1);
    QCOMPARE(w.helper.HistoryManager().Count(), 1);
    QVERIFY(progressSeen > 0);
    QVERIFY(!view->ProgressBar()->isVisible());
    for (const auto& g : during)
        QVERIFY(g == before);
    QVERIFY(geometry() == before);
}

// A slider dragged over ten steps develops when the movement pauses, not at every step, and the
// history and the folder's memory take the drag as one change.
void TEditorWindowTest::gammaDragDevelopsOnceTheMovementPauses()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    const int developments = w.helper.DevelopmentCount();
    w.watch();
    QSlider* gamma = w.bar("TrackBarGamma");
    const int start = gamma->value();
    for (int step = 1; step <= 10; ++step) {
        gamma->setValue(start + 2 * step);
        QTest::qWait(20);
    }
    // Developed well before the delay of the history ends.
    QTRY_VERIFY_WITH_TIMEOUT(w.images.count() >= 1, kDevelopTimeoutMs);
    QVERIFY(w.waitIdle());
    QTest::qWait(300);
    QVERIFY2(w.helper.DevelopmentCount() - developments >= 1, "the drag is developed");
    QVERIFY2(w.helper.DevelopmentCount() - developments <= 2,
        qPrintable(QStringLiteral("%1 developments for one drag").arg(w.helper.DevelopmentCount() - developments)));
    QCOMPARE(w.helper.HistoryManager().Count(), 1);
    QCOMPARE(w.stored.count(), 1);
}

void TEditorWindowTest::undoEnablesRedo()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    w.bar("TrackBarSaturation")->setValue(-60);
    QVERIFY(w.waitIdle());
    QVERIFY(w.button("ButtonUndo")->isEnabled());
    QVERIFY(!w.button("ButtonRedo")->isEnabled());
    QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.waitIdle());
    QCOMPARE(w.bar("TrackBarSaturation")->value(), 0);
    QVERIFY(w.button("ButtonRedo")->isEnabled());
    w.button("ButtonRedo")->click();
    QVERIFY(w.waitIdle());
    QCOMPARE(w.bar("TrackBarSaturation")->value(), -60);
    QVERIFY(!w.button("ButtonRedo")->isEnabled());
}

void TEditorWindowTest::presetSaveAndDeleteThroughTheDialogs()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    dravik::app::TEditorPage* page = w.form.EditorPage();
    const QString presetDir = SettingsStore::DataFilePath(QString(), dravik::state::DataKind::Presets, false);
    const int filesBefore = int(QDir(presetDir).entryList({QStringLiteral("*.dkpf")}, QDir::Files).size());

    // A standard preset is never deleted: the button is off and the handler does nothing.
    QCOMPARE(w.presets()->currentText(), QStringLiteral("Авто"));
    QVERIFY(!page->ButtonEditorPresetDelete()->isEnabled());
    QStringList questions;
    page->MessageBox = [&](const QString& text, const QString& caption, dravik::state::DialogIcon icon,
                           dravik::state::DialogButtons buttons) {
        questions.append(caption + u'|' + text);
        Q_UNUSED(icon);
        Q_UNUSED(buttons);
        return dravik::state::DialogAnswer::Yes;
    };
    w.form.ButtonEditorPresetDeleteClick();
    QVERIFY(questions.isEmpty());

    // Save: the name dialog is answered by the script.
    w.bar("TrackBarContrast")->setValue(35);
    QVERIFY(w.waitIdle());
    QString offered;
    page->AskPresetName = [&offered](QString& name) {
        offered = name;
        name = QStringLiteral("Тёплый вечер");
        return true;
    };
    w.button("ButtonEditorPresetSave")->click();
    QCOMPARE(offered, QStringLiteral("Новый пресет"));
    QCOMPARE(w.presets()->currentText(), QStringLiteral("Тёплый вечер"));
    QVERIFY(page->ButtonEditorPresetDelete()->isEnabled());
    QCOMPARE(int(QDir(presetDir).entryList({QStringLiteral("*.dkpf")}, QDir::Files).size()), filesBefore + 1);

    // Delete, after its question.
    w.button("ButtonEditorPresetDelete")->click();
    QCOMPARE(questions,
        QStringList({QStringLiteral("Подтвердите удаление|Вы действительно хотите удалить пресет \"Тёплый вечер\"?")}));
    QCOMPARE(w.presets()->findText(QStringLiteral("Тёплый вечер")), -1);
    QCOMPARE(w.presets()->currentText(), QStringLiteral("Пользовательский"));
    QVERIFY(!page->ButtonEditorPresetDelete()->isEnabled());
    QCOMPARE(int(QDir(presetDir).entryList({QStringLiteral("*.dkpf")}, QDir::Files).size()), filesBefore);
    // The controls keep what they showed.
    QCOMPARE(w.bar("TrackBarContrast")->value(), 35);
    // Saving and deleting a preset leave the editor taking changes: the next one is recorded.
    const int historyBefore = w.helper.HistoryManager().Count();
    w.bar("TrackBarContrast")->setValue(20);
    QVERIFY(w.waitIdle());
    QCOMPARE(w.helper.HistoryManager().Count(), historyBefore + 1);
}

void TEditorWindowTest::pageChangesKeepThePhotograph()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    const int developments = w.helper.DevelopmentCount();
    // Back to the browser and into the editor again: the same photograph is not loaded again.
    w.form.PageButton(TMainForm::pgBrowser)->click();
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgBrowser));
    w.form.PageButton(TMainForm::pgEditor)->click();
    QVERIFY(w.waitIdle());
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgEditor));
    QCOMPARE(w.helper.DevelopmentCount(), developments);
    QCOMPARE(view->parentWidget(), w.form.EditorPage()->PanelImgEditor());
    // The save page asks for the full-size picture of a half-size preview.
    QSignalSpy full(&w.helper, &TMainHelper::fullSizeImageReady);
    w.form.PageButton(TMainForm::pgSave)->click();
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgSave));
    QVERIFY(full.wait(kDevelopTimeoutMs));
}

void TEditorWindowTest::rotateAndCompare()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    const QSize before(w.helper.ViewImage()->width(), w.helper.ViewImage()->height());
    w.button("ButtonRotateCW")->click();
    QVERIFY(w.waitIdle());
    const dravik::imaging::Bitmap32& turned = w.form.EditorZoomView()->Bitmap();
    QCOMPARE(QSize(turned.width(), turned.height()), before.transposed());
    QCOMPARE(w.helper.HistoryManager().Count(), 1);
    w.button("ButtonRotateCCW")->click();
    QVERIFY(w.waitIdle());

    QCOMPARE(QSize(w.helper.ViewImage()->width(), w.helper.ViewImage()->height()), before);

    // Compare while the button is held: the original (camera white balance) is shown, then the
    // processed picture again.
    w.bar("TrackBarSaturation")->setValue(-100);
    QVERIFY(w.waitIdle());
    const auto processed = w.helper.ViewImage();
    QToolButton* compare = w.button("ButtonCompare");
    const dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    QCOMPARE(&view->Bitmap(), processed.get());
    QTest::mousePress(compare, Qt::LeftButton);
    QVERIFY(w.helper.IsOriginalShown());
    QTRY_VERIFY_WITH_TIMEOUT(&view->Bitmap() != processed.get(), kDevelopTimeoutMs);
    // Stretched over the view's size; the colours are the camera's, not the grey of saturation -100.
    QCOMPARE(QSize(view->Bitmap().width(), view->Bitmap().height()), QSize(processed->width(), processed->height()));
    QVERIFY(!(view->Bitmap() == *processed));
    QTest::mouseRelease(compare, Qt::LeftButton);
    QTRY_COMPARE(&view->Bitmap(), processed.get());
    QVERIFY(!w.helper.IsOriginalShown());
}

void TEditorWindowTest::unreadablePhotographGivesAMessageAndChangesNothing()
{
    EditorWindow w;
    const QString photo = freshPhoto();
    QVERIFY(w.open(photo));
    const QString broken = QFileInfo(photo).dir().filePath(QStringLiteral("broken.CR2"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const auto shown = w.helper.ViewImage();
    w.form.OpenPath(broken);
    QTRY_VERIFY_WITH_TIMEOUT(w.form.findChild<QMessageBox*>(QStringLiteral("EditorErrorBox")), kDevelopTimeoutMs);
    auto* box = w.form.findChild<QMessageBox*>(QStringLiteral("EditorErrorBox"));
    QVERIFY2(box->text().contains(QStringLiteral("broken.CR2")), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("Не удалось открыть файл")));
    QVERIFY(w.waitIdle());
    QCOMPARE(w.helper.PathCurrentImg(), photo);
    QCOMPARE(w.helper.ViewImage(), shown);
    QVERIFY(w.form.findChild<QWidget*>(QStringLiteral("PageControl"))->isEnabled());
    box->accept();
}

void TEditorWindowTest::folderGoesToTheBrowserAndItsPhotographToTheEditor()
{
    const QString photo = freshPhoto();
    const QString folder = QFileInfo(photo).absolutePath();
    dravik::test::ScriptedWindowPlatform platform;
    TMainHelper helper(SettingsStore::AppDataDir());
    TMainForm form(helper);
    form.SetPlatform(&platform);
    QVERIFY(form.OpenPath(folder));
    dravik::app::InstallBrowserPage(form, helper);
    auto* browser = qobject_cast<dravik::app::TBrowserPage*>(form.PageWidget(TMainForm::pgBrowser));
    QVERIFY(browser);
    form.show();
    QTRY_COMPARE(QDir(browser->CurrentFolder()).absolutePath(), QDir(folder).absolutePath());
    QCOMPARE(form.ActivePage(), int(TMainForm::pgBrowser));
    QCOMPARE(QDir(form.LastPath()).absolutePath(), QDir(folder).absolutePath());
    // No photograph chosen yet: the editor page asks for one and the browser stays.
    form.PageButton(TMainForm::pgEditor)->click();
    QCOMPARE(form.ActivePage(), int(TMainForm::pgBrowser));
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].title, QStringLiteral("Файл не выбран"));

    // A photograph chosen in the grid opens in the editor.
    QSignalSpy loaded(&helper, &TMainHelper::imageLoaded);
    emit browser->OpenInEditorRequested(photo);
    QCOMPARE(form.ActivePage(), int(TMainForm::pgEditor));
    QVERIFY(loaded.wait(kDevelopTimeoutMs));
    QCOMPARE(helper.PathCurrentImg(), photo);
    // Closing stops the browser's loader with the rest.
    QSignalSpy closing(&form, &TMainForm::Closing);
    form.close();
    QCOMPARE(closing.count(), 1);
    dravik::raw::CancelRAWProcessing = false;
    helper.CancelAll();
}

QTEST_MAIN(TEditorWindowTest)
#include "TEditorWindowTest.moc"
