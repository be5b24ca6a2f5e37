// The program as a photographer meets it on a fresh start: the whole main window with its pages,
// made as the program makes it, over synthetic photographs in a scratch folder. One-click saving
// straight from the editor, pixel presets as boxes, Russian standard dialogs, the browser's marks
// and buttons, the save dialog's folder, the layout kept over a restart, the film strip on the
// save page, the full-size notice and the shipped editor presets staying chosen.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "DngFixture.h"
#include "ModalDriver.h"
#include "ScriptedWindowPlatform.h"
#include "SettingsSandbox.h"
#include "browse/BrowserImagesView.h"
#include "browse/TBrowserGridModel.h"
#include "browse/TBrowserPage.h"
#include "crop/TFormCrop.h"
#include "editor/TEditorPage.h"
#include "editor/TMainHelper.h"
#include "output/TSaveImgManager.h"
#include "raw/TPyLibraw.h"
#include "save/TSavePage.h"
#include "service/TFormAbout.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresets.h"
#include "widgets/TImageZoomForm.h"
#include "window/FontUtils.h"
#include "window/ProgramStart.h"
#include "window/TMainForm.h"

using namespace dravik;
using app::TMainForm;
using editor::TMainHelper;

namespace {

constexpr int kDevelopTimeoutMs = 180000;
// A one-click save of a photograph of a few megapixels, full-size development included.
constexpr int kSaveTimeoutMs = 60000;

template <typename T> T* child(QObject& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The shipped presets of the build's Data folder, as an installation holds them.
void installShippedPresets(const test::SettingsSandbox& sandbox)
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/Data/");
    for (const char* folder : {"Presets", "SavePresets"}) {
        const QString from = built + QLatin1String(folder);
        const QString to = sandbox.installDataDir() + QLatin1String(folder);
        QDir().mkpath(to);
        for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
            QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()));
    }
}

// A photograph with its embedded thumbnail: a mosaic with smooth gradients in every colour, so
// that JPEG sizes and resizes behave.
bool writePhoto(const QString& path, int width, int height)
{
    test::DngDescription d;
    d.width = width;
    d.height = height;
    d.thumbnail = test::DngThumbnail::Jpeg; // as cameras write them: the browser shows it
    d.pixel = [width, height](int x, int y, int c) {
        const int v = c == 0 ? x * 50000 / width : c == 1 ? y * 50000 / height : (x + y) * 25000 / (width + height);
        return uint16_t(4000 + v + ((x * 7 + y * 13) % 97) * 20);
    };
    return test::writeDng(d, path);
}

// The program's main window, made as the program makes it, with its system dialogs scripted.
struct Program {
    Program()
        : p(app::CreateProgramWindow())
    {
        platform.printers = QStringList {QStringLiteral("Office")};
        platform.transcript = &messages;
        form().SetPlatform(&platform);
        save().setDialogRunner([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        save().saveFileDialog().Answer = [this](const QString&, const QStringList&, const QString&,
                                                const QString& proposed) {
            proposedNames << proposed;
            return answer;
        };
        form().resize(1200, 800);
    }
    ~Program()
    {
        if (form().isVisible())
            form().close();
        helper().CancelAll();
        raw::CancelRAWProcessing = false;
    }

    TMainForm& form() { return *p.Window; }
    TMainHelper& helper() { return *p.Helper; }
    app::TSavePage& save() { return *qobject_cast<app::TSavePage*>(form().PageWidget(TMainForm::pgSave)); }
    app::TBrowserPage& browser() { return *qobject_cast<app::TBrowserPage*>(form().PageWidget(TMainForm::pgBrowser)); }
    QComboBox* editorPresets() { return form().EditorPage()->CB_EditorPreset(); }

    bool waitIdle()
    {
        return QTest::qWaitFor(
            [this] { return !helper().IsBusy() && !helper().IsLoading() && !helper().IsChangePending(); },
            kDevelopTimeoutMs);
    }
    // Opens a photograph as the command line does and waits for its preview.
    bool open(const QString& path)
    {
        QSignalSpy loaded(&helper(), &TMainHelper::imageLoaded);
        if (!form().OpenPath(path))
            return false;
        return (loaded.count() > 0 || loaded.wait(kDevelopTimeoutMs)) && waitIdle();
    }
    // Shows the window on Folder and waits until the grid lists Photo.
    bool showFolder(const QString& folder, const QString& photo)
    {
        form().OpenPath(folder);
        form().show();
        return QTest::qWaitFor([&] { return browser().Grid().GetImageIndexByCaption(photo) >= 0; }, 20000);
    }
    // One-click save with the save preset named Preset, from the editor page's button.
    bool oneClick(const QString& preset)
    {
        QPushButton* button = child<QPushButton>(form(), "ButtonSaveOneClick");
        button->click();
        QMenu* menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
            return false;
        for (QAction* a : menu->actions())
            if (a->text() == preset) {
                menu->close();
                a->trigger();
                return true;
            }
        menu->close();
        return false;
    }

    test::ScriptedWindowPlatform platform;
    QStringList messages;
    app::ProgramWindow p;
    QStringList proposedNames;
    QString answer; // the save dialog's answer (empty: cancelled)
};

QString webPresetName(TMainHelper& helper)
{
    state::TPresets& presets = helper.PresetsSave();
    for (int i = 0; i < presets.Count(); ++i)
        if (presets.Entry(i)->DisplayedName.startsWith(QStringLiteral("JPEG для интернета")))
            return presets.Entry(i)->DisplayedName;
    return {};
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every text of the widget and its children shows in full: one-line texts fit their width,
// wrapped ones their height, group headings their box.
QStringList clippedTexts(QWidget& top)
{
    QStringList clipped;
    for (QLabel* l : top.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&top) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const QFontMetrics fm(l->font());
        const QRect r = l->contentsRect();
        if (l->wordWrap()) {
            if (r.height() < l->heightForWidth(l->width()) - 1)
                clipped << l->text();
        } else {
            const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, l->text());
            if (r.width() < need.width() || r.height() < need.height())
                clipped << l->text();
        }
    }
    for (QAbstractButton* b : top.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&top) || b->text().isEmpty())
            continue;
        if (b->width() < QFontMetrics(b->font()).horizontalAdvance(b->text()))
            clipped << b->text();
    }
    for (QGroupBox* g : top.findChildren<QGroupBox*>()) {
        if (g->isVisibleTo(&top) && !g->title().isEmpty()
            && g->width() < QFontMetrics(g->font()).horizontalAdvance(g->title()) + 8)
            clipped << g->title();
    }
    return clipped;
}

} // namespace

class ProgramWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneClickFromTheEditorOnAFreshStart();
    void pixelPresetIsABoxTheSameFromEveryWay();
    void questionBoxIsRussian();
    void browserButtonsOpenTheEditorAndTheWizard();
    void layoutSurvivesARestart();
    void savePageTellsOfTheFullSizeDevelopmentAndHoldsTheStrip();
    void shippedEditorPresetsStayChosen();
    void cropAndAboutTextsShowInFull();
    void freshWindowStartsOnTheScreen();

private:
    std::unique_ptr<test::SettingsSandbox> FSandbox;
    std::unique_ptr<QTemporaryDir> FFolder;
    QString photo(const char* name) const { return FFolder->filePath(QString::fromLatin1(name)); }
};

void ProgramWindowTest::init()
{
    FSandbox = std::make_unique<test::SettingsSandbox>();
    installShippedPresets(*FSandbox);
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
}

void ProgramWindowTest::cleanup()
{
    FFolder.reset();
    FSandbox.reset();
}

// Straight from the editor on a fresh start: the photograph is developed at full size for the
// save, the file is written where the dialog proposes (beside the photograph the first time, then
// where the last file went), the browser cell gets its saved mark at once.
void ProgramWindowTest::oneClickFromTheEditorOnAFreshStart()
{
    const QString file = photo("small.dng");
    QVERIFY(writePhoto(file, 300, 200));
    Program w;
    QVERIFY(w.showFolder(FFolder->path(), QStringLiteral("small.dng")));
    QVERIFY(!w.browser().ParamsLastUsedBrowser().IsFileWasSaved(QStringLiteral("small.dng")));
    QVERIFY(w.open(file));
    QCOMPARE(w.form().ActivePage(), int(TMainForm::pgEditor));

    const QString web = webPresetName(w.helper());
    QVERIFY(!web.isEmpty());
    QTemporaryDir out;
    w.answer = out.filePath(QStringLiteral("small.jpg"));
    QVERIFY(w.oneClick(web));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(w.answer), kSaveTimeoutMs);
    QTRY_COMPARE(w.messages, QStringList {app::TSavePage::MsgSaved()});
    QCOMPARE(w.form().ActivePage(), int(TMainForm::pgEditor));
    // A photograph smaller than the preset's box keeps its size.
    QImageReader reader(w.answer);
    const QSize written = reader.size();
    QVERIFY(written.width() > 200 && written.width() <= 300);
    QCOMPARE(written.width() * 2, written.height() * 3);
    // The dialog proposed the photograph's folder; the browser cell shows the saved mark at once.
    QCOMPARE(w.proposedNames.value(0), QDir(FFolder->path()).filePath(QStringLiteral("small")));
    QVERIFY(w.browser().ParamsLastUsedBrowser().IsFileWasSaved(QStringLiteral("small.dng")));

    // The next save proposes the folder saved into, in this run and after a restart.
    w.answer.clear();
    QVERIFY(w.oneClick(web));
    QTRY_COMPARE_WITH_TIMEOUT(w.proposedNames.size(), 2, kDevelopTimeoutMs);
    QCOMPARE(w.proposedNames.value(1), QDir(out.path()).filePath(QStringLiteral("small")));
}

// The shipped web preset fits a 1626 x 2632 crop into its 2048 box with the crop's proportions,
// and one-click, the save page and the batch's writing give the same file.
void ProgramWindowTest::pixelPresetIsABoxTheSameFromEveryWay()
{
    const QString file = photo("tall.dng");
    QVERIFY(writePhoto(file, 1626, 2632));
    Program w;
    w.form().show();
    QVERIFY(w.open(file));
    const QString web = webPresetName(w.helper());
    QTemporaryDir out;
    QSignalSpy full(&w.helper(), &TMainHelper::fullSizeImageReady);
    w.answer = out.filePath(QStringLiteral("one-click.jpg"));
    QVERIFY(w.oneClick(web));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(w.answer), kSaveTimeoutMs);
    QVERIFY(!full.isEmpty());
    const auto image = full.last().at(0).value<editor::BitmapPtr>();
    QVERIFY(image && !image->isEmpty());
    const QSize photoSize(image->width(), image->height());
    QVERIFY(photoSize.height() > 2048);
    const QSize expected(int(std::nearbyint(2048.0 * photoSize.width() / photoSize.height())), 2048);
    QCOMPARE(QImageReader(w.answer).size(), expected);
    const QByteArray oneClick = fileBytes(w.answer);

    // The save page with the same preset chosen.
    w.form().PageButton(TMainForm::pgSave)->click();
    QComboBox* box = child<QComboBox>(w.save(), "CB_SavePreset");
    const int index = box->findText(web);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
    QCOMPARE(box->currentText(), web); // the fitted size is still the preset
    QCOMPARE(w.save().value(state::SaveValue::PixelsW), expected.width());
    QCOMPARE(w.save().value(state::SaveValue::PixelsH), expected.height());
    const int previews = w.save().PreviewCount();
    QTRY_VERIFY_WITH_TIMEOUT(w.save().PreviewCount() > previews && !w.save().PreviewPending(), kDevelopTimeoutMs);
    QCOMPARE(box->currentText(), web);
    w.answer = out.filePath(QStringLiteral("save-page.jpg"));
    child<QPushButton>(w.save(), "ButtonSaveAsImg")->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(w.answer), kSaveTimeoutMs);
    QCOMPARE(fileBytes(w.answer), oneClick);

    // The batch's writing: the preset's settings through the writer.
    const state::TPresetEntry* preset = w.helper().PresetsSave().Entry(w.helper().PresetsSave().FindByName(web));
    QVERIFY(preset);
    output::TSaveImgManager writer;
    writer.AssignBitmap32(image, &w.helper().ExifData());
    const QString batch = out.filePath(QStringLiteral("batch.jpg"));
    QCOMPARE(writer.SaveWithParams(preset->ParamsSave, batch, QString(), false), 0);
    QCOMPARE(fileBytes(batch), oneClick);
}

// Qt's own buttons speak Russian: the program's question box reads "Да" and "Нет".
void ProgramWindowTest::questionBoxIsRussian()
{
    QVERIFY(app::InstallQtTranslations(*QCoreApplication::instance()));
    Program w;
    w.platform.realMessageBoxes = true; // the real question box
    w.form().show();
    QStringList buttons;
    test::onNextModal([&buttons](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(u'&');
        box->button(QMessageBox::No)->click();
    });
    w.form().MenuItemClick(TMainForm::mtRestoreDialogs);
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
}

// "РЕДАКТИРОВАТЬ" opens the chosen photograph in the editor (or asks for one); the batch button
// opens the wizard on a folder with photographs and says why not on one without.
void ProgramWindowTest::browserButtonsOpenTheEditorAndTheWizard()
{
    const QString empty = photo("empty");
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(writePhoto(photo("small.dng"), 120, 80));
    Program w;
    QVERIFY(w.showFolder(FFolder->path(), QStringLiteral("small.dng")));
    QPushButton* edit = child<QPushButton>(w.browser(), "ButtonGoPageEditor");
    QPushButton* batch = child<QPushButton>(w.browser(), "ButtonBatchProc");
    QCOMPARE(edit->text(), QStringLiteral("РЕДАКТИРОВАТЬ"));

    // Nothing chosen: the message, and the browser stays.
    w.browser().GridView()->clearSelection();
    w.browser().GridView()->setCurrentIndex({});
    edit->click();
    QCOMPARE(w.form().ActivePage(), int(TMainForm::pgBrowser));
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages.first().startsWith(QStringLiteral("Файл не выбран|")));

    // The wizard over this folder's photographs.
    QString shown;
    test::onNextModal([&shown](QWidget* modal) {
        shown = modal->objectName();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->done(QDialog::Rejected);
    });
    batch->click();
    QCOMPARE(shown, QStringLiteral("FormBatchProc"));

    // The photograph chosen in the grid opens in the editor.
    w.browser().GridView()->SelectRow(w.browser().Grid().GetImageIndexByCaption(QStringLiteral("small.dng")), true);
    QSignalSpy loaded(&w.helper(), &TMainHelper::imageLoaded);
    edit->click();
    QCOMPARE(w.form().ActivePage(), int(TMainForm::pgEditor));
    QVERIFY(loaded.count() > 0 || loaded.wait(kDevelopTimeoutMs));
    QCOMPARE(QFileInfo(w.helper().PathCurrentImg()).fileName(), QStringLiteral("small.dng"));
    QVERIFY(w.waitIdle());

    // A folder without photographs: the batch button says so.
    w.form().PageButton(TMainForm::pgBrowser)->click();
    QVERIFY(w.browser().OpenFolder(empty));
    QTRY_COMPARE(QDir(w.browser().CurrentFolder()).absolutePath(), QDir(empty).absolutePath());
    QString text;
    test::onNextModal([&text](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->windowTitle() + u'|' + box->text();
            box->accept();
        }
    });
    batch->click();
    QCOMPARE(text, QStringLiteral("Пакетная обработка|В текущей папке не найдено RAW-файлов.\r\nПожалуйста, перейдите в "
                                  "папку, содержащую файлы фотографий."));
}

// The thumbnail size and the folder tree's width come back after a restart.
void ProgramWindowTest::layoutSurvivesARestart()
{
    {
        Program w;
        w.form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form()));
        child<QSlider>(w.browser(), "TrackBarThumbSize")->setValue(30);
        auto* splitter = child<QSplitter>(w.browser(), "SplitterForPhotos");
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({300, sizes.value(0) + sizes.value(1) - 300});
        QCOMPARE(splitter->sizes().value(0), 300);
        w.form().close();
    }
    Program w;
    QCOMPARE(child<QSlider>(w.browser(), "TrackBarThumbSize")->value(), 30);
    QCOMPARE(child<QLabel>(w.browser(), "LabelThumbSize")->text(), QStringLiteral("130%"));
    w.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form()));
    QCOMPARE(child<QSplitter>(w.browser(), "SplitterForPhotos")->sizes().value(0), 300);
}

// Entering the save page while the photograph is developed at full size says so, with a
// progress bar, and the film strip moves under the save page's previews.
void ProgramWindowTest::savePageTellsOfTheFullSizeDevelopmentAndHoldsTheStrip()
{
    const QString file = photo("wide.dng");
    QVERIFY(writePhoto(file, 1600, 1060));
    QVERIFY(writePhoto(photo("second.dng"), 400, 300));
    Program w;
    QVERIFY(w.showFolder(FFolder->path(), QStringLiteral("wide.dng")));
    QVERIFY(w.open(file));
    QVERIFY(w.form().MenuItemQuickPreview()->isChecked()); // the editor shows a half-size development

    w.form().PageButton(TMainForm::pgSave)->click();
    QCOMPARE(w.form().ActivePage(), int(TMainForm::pgSave));
    QVERIFY(w.save().FullSizeNoticeShown());
    QLabel* notice = child<QLabel>(w.save(), "LabelOptimizeProgress");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), app::TSavePage::MsgDevelopingFullSize());
    QVERIFY(notice->contentsRect().width() >= notice->fontMetrics().horizontalAdvance(notice->text()));
    QVERIFY(child<QWidget>(w.save(), "ProgressBarFullSize")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.save().PreviewCount() > 0 && !w.save().PreviewPending(), kDevelopTimeoutMs);
    QVERIFY(!w.save().FullSizeNoticeShown());
    QVERIFY(!child<QWidget>(w.save(), "PanelOptimizeProgress")->isVisible());

    QWidget* strip = child<QWidget>(w.form(), "PanelBottomContainer");
    QCOMPARE(strip->parentWidget(), w.save().PanelSaveBottom());
    QVERIFY(strip->isVisible());
    // The photograph as it is shows in the editor's own view, moved into the page.
    QCOMPARE(w.form().EditorZoomView()->parentWidget(), child<QWidget>(w.save(), "PanelImgSaveOrig"));

    // Enter on another photograph of the strip loads it at full size for this page.
    auto* stripView = w.form().findChild<app::BrowserImagesView*>(QStringLiteral("BrowserImagesBottom"));
    QVERIFY(stripView);
    auto* stripGrid = qobject_cast<browse::TBrowserGridModel*>(stripView->model());
    QVERIFY(stripGrid);
    QTRY_COMPARE(stripGrid->Count(), 2);
    stripView->SelectRow(stripGrid->GetImageIndexByCaption(QStringLiteral("second.dng")), true);
    stripView->setFocus();
    const int previews = w.save().PreviewCount();
    QTest::keyClick(stripView, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(w.helper().PathCurrentImg()).fileName(), QStringLiteral("second.dng"),
                              kDevelopTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(w.save().PreviewCount() > previews && !w.save().PreviewPending(), kDevelopTimeoutMs);
    QVERIFY(w.save().OptimisedBitmap());
    QCOMPARE(w.save().OptimisedBitmap()->width(), 400);

    w.form().PageButton(TMainForm::pgEditor)->click();
    QCOMPARE(strip->parentWidget(), w.form().EditorPage()->PanelEditorBottom());
    QCOMPARE(w.form().EditorZoomView()->parentWidget(), child<QWidget>(w.form(), "PanelImgEditor"));
}

// Each shipped editor preset stays shown once chosen, after an undo back to it and when the
// photograph is opened again in a new run.
void ProgramWindowTest::shippedEditorPresetsStayChosen()
{
    const QString file = photo("small.dng");
    QVERIFY(writePhoto(file, 160, 120));
    QString last;
    {
        Program w;
        w.form().show();
        QVERIFY(w.open(file));
        QComboBox* box = w.editorPresets();
        QStringList shipped;
        for (int i = 1; i + 1 < box->count(); ++i)
            shipped << box->itemText(i);
        QCOMPARE(shipped.size(), 6);
        for (const QString& name : shipped) {
            box->setCurrentIndex(box->findText(name));
            QVERIFY(w.waitIdle());
            QCOMPARE(box->currentText(), name);
        }
        // Undo goes back to the preset chosen before the last one.
        child<QToolButton>(w.form(), "ButtonUndo")->click();
        QVERIFY(w.waitIdle());
        QCOMPARE(box->currentText(), shipped.at(shipped.size() - 2));
        last = box->currentText();
        w.form().close();
    }
    Program w;
    w.form().show();
    QVERIFY(w.open(file));
    QCOMPARE(w.editorPresets()->currentText(), last);
}

// The crop dialog's heading and the About box show every text in full at the window's font.
void ProgramWindowTest::cropAndAboutTextsShowInFull()
{
    QWidget owner;
    owner.setFont(app::MainWindowFont());
    app::TFormCrop crop(QImage(600, 400, QImage::Format_RGB32), &owner);
    crop.setFont(owner.font());
    crop.SetCropMode(1);
    crop.FormShow();
    crop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&crop));
    QVERIFY(child<QWidget>(crop, "PanelPropParams")->isVisible());
    QCOMPARE(clippedTexts(crop), QStringList());

    app::TFormAbout about(&owner);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(clippedTexts(about), QStringList());
}

// A first start on a screen smaller than the window's designed size (the offscreen screen is
// 800 x 600): the window is not centred off the screen's left or top edge.
void ProgramWindowTest::freshWindowStartsOnTheScreen()
{
    const app::ProgramWindow p = app::CreateProgramWindow();
    const QRect area = p.Window->screen()->availableGeometry();
    const QRect placed = p.Window->geometry();
    QVERIFY2(area.width() < app::TMainForm::kDesignedSize.width(), "the screen must be smaller than the window");
    QVERIFY2(area.contains(placed.topLeft()), qPrintable(QStringLiteral("window at %1,%2 on a screen at %3,%4")
                                                             .arg(placed.left())
                                                             .arg(placed.top())
                                                             .arg(area.left())
                                                             .arg(area.top())));
    QVERIFY(placed.width() >= app::TMainForm::kMinimumSize.width());
}

QTEST_MAIN(ProgramWindowTest)
#include "ProgramWindowTest.moc"

