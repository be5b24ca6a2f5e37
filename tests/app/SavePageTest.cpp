// The save page over a developed real photograph and synthetic ones of given sizes: the size rules,
// the delayed preview, the size limit's raise and message, formats, and that what is written is the
// previewed encoding with the shooting data.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "SettingsSandbox.h"
#include "QtSampleSkip.h"
#include "TestSamples.h"
#include "widgets/TsKdSpinEdit.h"
#include "raw/TPyLibraw.h"
#include "save/SavePreviewWorker.h"
#include "save/TSavePage.h"
#include "state/TPresets.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"

using namespace dravik;
using app::TSavePage;
using app::TsKdSpinEdit;

namespace {

template <typename T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// A busy, photograph-like picture: smooth gradients with fine noise, so JPEG sizes behave.
std::shared_ptr<imaging::Bitmap32> synthetic(int w, int h)
{
    auto b = std::make_shared<imaging::Bitmap32>(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28);
            b->setPixel(x, y, imaging::makeColor(uint8_t((x * 255 / w + n) & 255), uint8_t((y * 255 / h + n) & 255),
                                                 uint8_t(((x + y) & 127) + n)));
        }
    return b;
}

struct Harness {
    std::shared_ptr<const imaging::Bitmap32> image;
    raw::TEXIFData exif;
    QString file = QStringLiteral("/photos/IMG_0001.CR2");
    int marked = 0;
    QStringList messages;
    QList<int> markedWhenTold; // the saved marks made by the time each message was shown
    QStringList dialogFilters;
    QString answerPath; // the save dialog's answer (empty: cancelled)

    void attach(TSavePage& page)
    {
        page.setSource({[this] { return image; }, [this] { return exif; }, [this] { return file; },
                        [this] { ++marked; }});
        page.setDialogRunner([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                messages << box->text();
                markedWhenTold << marked;
            }
            return int(QMessageBox::Ok);
        });
        page.saveFileDialog().Answer = [this](const QString& title, const QStringList& filters, const QString&,
                                              const QString& name) {
            dialogFilters = filters;
            Q_UNUSED(title);
            Q_UNUSED(name);
            return answerPath;
        };
    }
};

// Types text into a number field and leaves it, as a user would.
void typeInto(TsKdSpinEdit* edit, const QString& text, QWidget* next)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    next->setFocus();
    QApplication::processEvents();
}

// Pixels whose colours differ between a written file's decoding and a bitmap of its size.
int differingPixels(const QImage& written, const imaging::Bitmap32& bitmap)
{
    int differing = 0;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            differing += (written.pixel(x, y) & 0xFFFFFF) != (bitmap.pixel(x, y) & 0xFFFFFF);
    return differing;
}

bool waitPreviews(TSavePage& page, int count)
{
    return QTest::qWaitFor([&] { return page.PreviewCount() >= count && !page.PreviewPending(); }, 60000);
}

} // namespace

class SavePageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { FSandbox = std::make_unique<test::SettingsSandbox>(); }
    void sizeRules_data();
    void sizeRules();
    void portraitPixelModeKeepsTheWidth();
    void aDragGivesOnePreview();
    void sizeLimitRaisedFirstThenReported();
    void pngHidesJpegSettings();
    void writtenFileIsThePreviewedEncodingWithExif();
    void oneClickWithStandardPresetsAsksAtOnce();
    void reducedCopyCoversTheBoxWithBlockColours();
    void largePreviewIsPaintedFromAReducedCopyWhenShownSmall();
    void wholeViewShowsTheReducedDecodingFirst();

private:
    std::unique_ptr<test::SettingsSandbox> FSandbox;
};

void SavePageTest::sizeRules_data()
{
    QTest::addColumn<bool>("pixels");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("percent");
    QTest::newRow("50 %") << false << "SpinEditSizePercent" << "50" << QSize(3000, 2000) << 50;
    QTest::newRow("width 1500") << true << "SpinEditPixelsW" << "1500" << QSize(1500, 1000) << 25;
    QTest::newRow("width 7000 clamps") << true << "SpinEditPixelsW" << "7000" << QSize(6000, 4000) << 100;
    QTest::newRow("width 20 clamps to 1 %") << true << "SpinEditPixelsW" << "20" << QSize(60, 40) << 1;
    QTest::newRow("height 1000") << true << "SpinEditPixelsH" << "1000" << QSize(1500, 1000) << 25;
}

void SavePageTest::sizeRules()
{
    QFETCH(bool, pixels);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QSize, size);
    QFETCH(int, percent);
    TSavePage page;
    Harness h;
    h.image = synthetic(60, 40); // the size rules need no pixels of 6000 x 4000
    h.attach(page);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.PhotographChanged(QSize(6000, 4000), true);
    child<QRadioButton>(page, pixels ? "RB_SizePixels" : "RB_SizePercent")->setChecked(true);
    typeInto(page.findChild<TsKdSpinEdit*>(field), typed, child<QComboBox>(page, "CB_Alg"));
    QCOMPARE(QSize(child<TsKdSpinEdit>(page, "SpinEditPixelsW")->GetValue(),
                   child<TsKdSpinEdit>(page, "SpinEditPixelsH")->GetValue()),
             size);
    QCOMPARE(child<TsKdSpinEdit>(page, "SpinEditSizePercent")->GetValue(), percent);
}

void SavePageTest::portraitPixelModeKeepsTheWidth()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(40, 60);
    h.attach(page);
    state::TSaveParamState s = state::StandardAutoSaveState();
    s.SizeSetPixels = true;
    s.SizePixels = {300, 300};
    s.PortraitOrientation = true;
    page.PhotographChanged(QSize(4000, 6000), true);
    page.SaveStateToForm(s);
    child<TsKdSpinEdit>(page, "SpinEditPixelsW")->SetValue(300);
    child<TsKdSpinEdit>(page, "SpinEditPixelsH")->SetValue(300);
    page.EnterPage();
    QCOMPARE(child<TsKdSpinEdit>(page, "SpinEditPixelsW")->GetValue(), 300);
    QCOMPARE(child<TsKdSpinEdit>(page, "SpinEditPixelsH")->GetValue(), 450);
}

void SavePageTest::aDragGivesOnePreview()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(800, 600);
    h.attach(page);
    page.PhotographChanged(QSize(800, 600), true);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    QCOMPARE(page.PreviewCount(), 1);
    auto* bar = child<QSlider>(page, "TrackBarJPEGQuality");
    for (int q : {75, 70, 65, 60, 55}) {
        bar->setValue(q);
        QTest::qWait(30);
    }
    QCOMPARE(child<TsKdSpinEdit>(page, "SpinEditJPEGQuality")->GetValue(), 55);
    QVERIFY(waitPreviews(page, 2));
    QTest::qWait(500); // nothing else follows
    QCOMPARE(page.PreviewCount(), 2);
    QCOMPARE(child<QLabel>(page, "LabelSaveJPEGqualty")->text(), QStringLiteral("55 %"));
    QCOMPARE(child<QLabel>(page, "LabelSaveColordepth")->text(), QStringLiteral("24 бит"));
    // Settings equal to the last preview's recompute nothing.
    bar->setValue(60);
    bar->setValue(55);
    QTest::qWait(600);
    QCOMPARE(page.PreviewCount(), 2);
}

void SavePageTest::sizeLimitRaisedFirstThenReported()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(800, 600);
    h.attach(page);
    QTemporaryDir out;
    h.answerPath = out.filePath(QStringLiteral("limited.jpg"));
    page.PhotographChanged(QSize(800, 600), true);
    child<QRadioButton>(page, "RB_JPEGSizeLimit")->setChecked(true);
    auto* kb = child<TsKdSpinEdit>(page, "SpinEditJPEGSizeKB");
    kb->SetValue(1);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    // First preview: the limit is raised to the lowest quality's size, silently.
    QCOMPARE(h.messages, QStringList{});
    const int raised = kb->GetValue();
    QVERIFY2(raised > 1, qPrintable(QString::number(raised)));
    QCOMPARE(child<QLabel>(page, "LabelSaveJPEGqualty")->text(), QStringLiteral("10 %"));

    // Saved right away: written with the raised limit, a real encoding under it (never quality 0).
    page.ButtonSaveAsImgClick();
    QTRY_COMPARE_WITH_TIMEOUT(h.messages, QStringList{TSavePage::MsgSaved()}, 30000);
    QCOMPARE(h.markedWhenTold, QList<int>{1}); // marked before the user is told
    QVERIFY(QFileInfo(h.answerPath).size() <= qint64(raised) * 1024);
    QImage written(h.answerPath);
    QCOMPARE(written.size(), QSize(800, 600));

    // Later previews report a limit that is too small, and show quality 10.
    h.messages.clear();
    kb->SetValue(1);
    page.SaveParamsChanged(kb);
    QVERIFY(waitPreviews(page, 2));
    QCOMPARE(h.messages, QStringList{TSavePage::MsgLimitTooSmall()});
    QCOMPARE(kb->GetValue(), 1);
    QCOMPARE(child<QLabel>(page, "LabelSaveJPEGqualty")->text(), QStringLiteral("10 %"));
}

void SavePageTest::pngHidesJpegSettings()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(300, 200);
    h.attach(page);
    QTemporaryDir out;
    h.answerPath = out.filePath(QStringLiteral("picture.png"));
    page.show();
    page.PhotographChanged(QSize(300, 200), true);
    child<QRadioButton>(page, "RB_PNG")->setChecked(true);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    QVERIFY(!child<QWidget>(page, "PanelJPEGParams")->isVisible());
    QVERIFY(!child<QLabel>(page, "LabelSaveJPEGqualty")->isVisible());
    page.ButtonSaveAsImgClick();
    QCOMPARE(h.dialogFilters, QStringList{QStringLiteral("Portable Network Graphics (PNG) (*.png)")});
    QCOMPARE(child<QLabel>(page, "LabelSaveFilesize")->text(),
             QStringLiteral("%1 КБ").arg(QFileInfo(h.answerPath).size() / 1024));
    QCOMPARE(QImage(h.answerPath).size(), QSize(300, 200));
    child<QRadioButton>(page, "RB_JPEG")->setChecked(true);
    QVERIFY(child<QWidget>(page, "PanelJPEGParams")->isVisible());
}

void SavePageTest::writtenFileIsThePreviewedEncodingWithExif()
{
    const QString path = test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (path.isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("sample IMG_5952.CR2");
    raw::TPyLibraw decoder;
    QVERIFY(decoder.OpenRAWFile(path, false));
    decoder.RAWParameters()->HalfSize = true;
    auto developed = std::make_shared<imaging::Bitmap32>();
    QVERIFY(decoder.UpdateProcessedImage(developed.get(), 0, 0));

    TSavePage page;
    Harness h;
    h.image = developed;
    h.exif = *decoder.EXIFData();
    h.file = path;
    h.attach(page);
    QTemporaryDir out;
    h.answerPath = out.filePath(QStringLiteral("IMG_5952.jpg"));
    page.PhotographChanged(QSize(developed->width(), developed->height()), true);
    child<TsKdSpinEdit>(page, "SpinEditSizePercent")->SetValue(50);
    child<QSlider>(page, "TrackBarJPEGQuality")->setValue(70);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    page.ButtonSaveAsImgClick();
    QCOMPARE(h.messages, QStringList{TSavePage::MsgSaved()});
    QCOMPARE(h.marked, 1);
    QCOMPARE(h.dialogFilters, QStringList{QStringLiteral("JPEG Bitmap (JPG) (*.jpg)")});

    // The file is the previewed encoding: its size, and a decoding equal to the preview's pixels.
    QCOMPARE(QFileInfo(h.answerPath).size(), page.LastPreviewSize());
    const QImage written = QImage(h.answerPath).convertToFormat(QImage::Format_RGB32);
    const imaging::Bitmap32* preview = page.OptimisedBitmap();
    QVERIFY(preview);
    QCOMPARE(written.size(), QSize(developed->width() / 2, developed->height() / 2));
    QCOMPARE(QSize(preview->width(), preview->height()), written.size());
    QCOMPARE(differingPixels(written, *preview), 0);
    QCOMPARE(child<QLabel>(page, "LabelSaveFilesize")->text(),
             QStringLiteral("%1 КБ").arg(QFileInfo(h.answerPath).size() / 1024));
    QCOMPARE(child<QLabel>(page, "LabelSaveJPEGqualty")->text(), QStringLiteral("70 %"));

    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-Make"), QStringLiteral("-Model"), h.answerPath});
    QVERIFY(exiftool.waitForFinished(30000));
    const QString tags = QString::fromUtf8(exiftool.readAllStandardOutput());
    QVERIFY2(tags.contains(QStringLiteral("Canon")), qPrintable(tags));
}

void SavePageTest::oneClickWithStandardPresetsAsksAtOnce()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(200, 100);
    h.attach(page);
    QTemporaryDir presetsDir;
    state::TPresets presets;
    presets.Init(presetsDir.path() + QLatin1Char('/'), state::ptSave);
    page.setPresets(&presets);
    QCOMPARE(child<QComboBox>(page, "CB_SavePreset")->count(), 2);
    page.PhotographChanged(QSize(200, 100), true);
    QPushButton button;
    page.ButtonSaveOneClickClick(&button);
    QTRY_COMPARE_WITH_TIMEOUT(h.dialogFilters.size(), 4, 30000);
    QCOMPARE(h.dialogFilters.at(3), QStringLiteral("TIFF Bitmap (TIF) (*.tif)"));
    QCOMPARE(h.messages, QStringList{}); // cancelled: nothing said, nothing marked
    QCOMPARE(h.marked, 0);
    // The menu lists every preset but "Пользовательский".
    std::unique_ptr<QMenu> menu(page.BuildOneClickMenu());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Авто"));
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(SavePageTest)
// The reduction of a large preview: the largest whole factor that keeps the box covered, partial
// blocks at the right and bottom edges, and a block of one colour giving that colour.
void SavePageTest::reducedCopyCoversTheBoxWithBlockColours()
{
    imaging::Bitmap32 b(100, 61);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(x, y, imaging::makeColor(uint8_t(x / 3 * 7), uint8_t(y / 3 * 4), uint8_t((x / 3 + y / 3) & 1 ? 200 : 10)));
    const imaging::Bitmap32 r = app::ReducedForScreen(b, QSize(30, 20));
    QCOMPARE(QSize(r.width(), r.height()), QSize(34, 21)); // factor 3; 100 and 61 leave partial blocks
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            QCOMPARE(r.pixel(x, y), imaging::makeColor(uint8_t(x * 7), uint8_t(y * 4), uint8_t((x + y) & 1 ? 200 : 10)));
    // A box more than half the picture leaves nothing to gain.
    QVERIFY(app::ReducedForScreen(b, QSize(51, 20)).isEmpty());
    QVERIFY(app::ReducedForScreen(b, QSize()).isEmpty());
    QCOMPARE(app::ReducedForScreen(b, QSize(10, 30)).width(), 50); // the tighter direction decides
}

// A preview much larger than its view is painted from a reduced copy while the whole picture is
// in view, and from its own pixels once it is shown at full size; what is painted while fitted
// looks like the full picture shrunk.
void SavePageTest::largePreviewIsPaintedFromAReducedCopyWhenShownSmall()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(3000, 2000);
    h.attach(page);
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.PhotographChanged(QSize(3000, 2000), true);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    auto* form = child<app::TImageZoomForm>(page, "ImgViewSaveOptim");
    app::ZoomImageView* view = form->ImgView32();
    form->ScaleFitImg();
    QApplication::processEvents();
    const QSize painted = view->paintedImageSize();
    QVERIFY2(painted.width() < 3000 / 2, qPrintable(QStringLiteral("painted from %1 px").arg(painted.width())));
    QVERIFY(painted.width() >= 3000 * view->scale());
    QCOMPARE(form->Bitmap().width(), 3000); // the preview itself stays whole
    // The fitted painting against the full picture shrunk by Qt: close on average.
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full(reinterpret_cast<const uchar*>(form->Bitmap().bits()), 3000, 2000,
                      qsizetype(form->Bitmap().bytesPerLine()), QImage::Format_RGB32);
    const QSize scaled(int(std::lround(3000 * view->scale())), int(std::lround(2000 * view->scale())));
    const QImage expected = full.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint origin((shown.width() - scaled.width()) / 2, (shown.height() - scaled.height()) / 2);
    double difference = 0;
    int samples = 0;
    for (int y = 4; y < scaled.height() - 4; y += 3)
        for (int x = 4; x < scaled.width() - 4; x += 3) {
            const QRgb a = shown.pixel(origin + QPoint(x, y)), b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            ++samples;
        }
    QVERIFY(samples > 1000);
    QVERIFY2(difference / samples < 3 * 12, qPrintable(QString::number(difference / samples)));

    form->ScaleFullsize();
    QCOMPARE(view->paintedImageSize(), QSize(3000, 2000));
}

// With the whole picture in view only a reduced picture is painted: the preview is shown from a
// reduced decoding of its JPEG, and the whole decoding follows before the page is idle again; the
// save writes that JPEG. A view zoomed in gets the whole decoding with the preview itself.
void SavePageTest::wholeViewShowsTheReducedDecodingFirst()
{
    TSavePage page;
    Harness h;
    h.image = synthetic(3000, 2000);
    h.attach(page);
    QTemporaryDir out;
    h.answerPath = out.filePath(QStringLiteral("whole.jpg"));
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* form = child<app::TImageZoomForm>(page, "ImgViewSaveOptim");
    form->ScaleFitImg();
    struct AtShow {
        bool whole = false;
        QSize geometry, painted;
    };
    QList<AtShow> shown;
    connect(&page, &TSavePage::previewReady, &page, [&] {
        shown.append({page.OptimisedBitmap() != nullptr, QSize(form->Bitmap().width(), form->Bitmap().height()),
                      form->ImgView32()->paintedImageSize()});
    });
    page.PhotographChanged(QSize(3000, 2000), true);
    page.EnterPage();
    QVERIFY(waitPreviews(page, 1));
    QCOMPARE(shown.size(), 1);
    QVERIFY(!shown[0].whole);                      // shown before the whole decoding
    QCOMPARE(shown[0].geometry, QSize(3000, 2000)); // at the result's own size and zoom
    QVERIFY2(shown[0].painted.width() < 3000 / 2, qPrintable(QString::number(shown[0].painted.width())));
    QVERIFY(shown[0].painted.width() >= 3000 * form->ImgView32()->scale());

    // Idle again: the whole decoding is there, and it is the file the save writes.
    const imaging::Bitmap32* whole = page.OptimisedBitmap();
    QVERIFY(whole);
    QCOMPARE(&form->Bitmap(), whole);
    page.ButtonSaveAsImgClick();
    QCOMPARE(h.messages, QStringList{TSavePage::MsgSaved()});
    QCOMPARE(QFileInfo(h.answerPath).size(), page.LastPreviewSize());
    const QImage written = QImage(h.answerPath).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), QSize(whole->width(), whole->height()));
    QCOMPARE(differingPixels(written, *whole), 0);

    // Zoomed in, the whole picture is painted: it comes with the preview.
    form->ScaleFullsize();
    child<QSlider>(page, "TrackBarJPEGQuality")->setValue(60);
    page.TimerChangeSaveParamsTimer();
    QVERIFY(waitPreviews(page, 2));
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[1].whole);
    QCOMPARE(shown[1].painted, QSize(3000, 2000));
}

#include "SavePageTest.moc"
