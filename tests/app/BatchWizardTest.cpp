// The batch wizard on a folder of real camera files: selection, settings, destination rules, and
// runs that must give the same files as the command line's convert.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "SettingsSandbox.h"
#include "QtSampleSkip.h"
#include "TestSamples.h"
#include "batch/MemoryBudget.h"
#include "batch/TFormBatchProc.h"
#include "state/SettingsStore.h"
#include "state/TPresets.h"

using namespace dravik;
using app::TFormBatchProc;

namespace {

// Small, quick photographs of three makers, plus a file that only claims to be one.
const QStringList kSamples{QStringLiteral("RAW_KODAK_DC50.KDC"), QStringLiteral("canon_eos_6d.dng"),
                           QStringLiteral("RAW_CANON_D30_SRGB.CRW")};

struct Answers {
    QStringList captions, texts;
    int reply = QMessageBox::Ok;
};

template <typename T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QMap<QString, QByteArray> digests(const QString& dir)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(f.filePath());
        file.open(QIODevice::ReadOnly);
        out.insert(f.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

} // namespace

class BatchWizardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void withoutAPhotographPresetsAreChosen();
    void selectionAndPages();
    void cancelAsksFirst();
    void destinationRules();
    void optimizeFailedMessage_data();
    void optimizeFailedMessage();
    void presetRunGivesTheCommandLinesFiles_data();
    void presetRunGivesTheCommandLinesFiles();
    void pauseResumeAndStop();
    void aRunWhereEveryFileFailsSaysSo();

private:
    std::unique_ptr<TFormBatchProc> makeWizard(Answers& answers);
    // Runs the wizard's conversion of every photograph to `out`; false when it did not finish.
    bool runAll(TFormBatchProc& wizard, const QString& out, bool ownSettings);

    std::unique_ptr<test::SettingsSandbox> FSandbox;
    QTemporaryDir FFolder;
    state::TPresets FEditorPresets, FSavePresets;
    QStringList FFiles;
    bool FHaveSamples = true;
};

void BatchWizardTest::initTestCase()
{
    for (const QString& name : kSamples) {
        const QString path = test::samplePath(name);
        if (path.isEmpty()) {
            FHaveSamples = false;
            continue;
        }
        QVERIFY(QFile::copy(path, FFolder.filePath(name)));
        FFiles << name;
    }
    QFile broken(FFolder.filePath(QStringLiteral("broken.CR2")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is no photograph");
    broken.close();
    // First, so that the last picture of a run is a real one.
    FFiles.prepend(QStringLiteral("broken.CR2"));
    // Without the samples the selection and page tests still get a grid of several cells.
    while (FFiles.size() < 3) {
        const QString name = QStringLiteral("missing%1.NEF").arg(FFiles.size());
        QFile(FFolder.filePath(name)).open(QIODevice::WriteOnly);
        FFiles << name;
    }
}

void BatchWizardTest::init()
{
    FSandbox = std::make_unique<test::SettingsSandbox>();
    QDir().mkpath(FSandbox->appDataDir() + QStringLiteral("Presets"));
    QDir().mkpath(FSandbox->appDataDir() + QStringLiteral("SavePresets"));
    FEditorPresets.Init(FSandbox->appDataDir() + QStringLiteral("Presets/"), state::ptEditor);
    FSavePresets.Init(FSandbox->appDataDir() + QStringLiteral("SavePresets/"), state::ptSave);
}

std::unique_ptr<TFormBatchProc> BatchWizardTest::makeWizard(Answers& answers)
{
    app::TBatchWizardContext context;
    context.SourceFolder = FFolder.path();
    context.Files = FFiles;
    context.Thumbnail = [](int i) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 70) % 360, 120, 180));
        return image;
    };
    context.EditorPresets = &FEditorPresets;
    context.SavePresets = &FSavePresets;
    auto wizard = std::make_unique<TFormBatchProc>(context);
    wizard->setDialogRunner([&answers](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            answers.captions << box->windowTitle();
            answers.texts << box->text();
        }
        return answers.reply;
    });
    wizard->setFolderOpener([](const QString&) {});
    return wizard;
}

void BatchWizardTest::withoutAPhotographPresetsAreChosen()
{
    Answers answers;
    auto w = makeWizard(answers);
    QCOMPARE(w->windowTitle(), QStringLiteral("Пакетная обработка"));
    QVERIFY(child<QRadioButton>(*w, "RB_UseEditorPreset")->isChecked());
    QVERIFY(child<QRadioButton>(*w, "RB_UseSavePreset")->isChecked());
    QVERIFY(!child<QRadioButton>(*w, "RB_UseMainEditorParams")->isEnabled());
    QVERIFY(!child<QRadioButton>(*w, "RB_UseMainSaveParams")->isEnabled());
    auto* presets = child<QComboBox>(*w, "CB_EditorPreset");
    QVERIFY(presets->isEnabled());
    QCOMPARE(presets->count(), 1); // "Пользовательский" left out
    QCOMPARE(presets->itemText(0), QStringLiteral("Авто"));
    // The radio buttons enable their lists; the source-folder box disables the folder edit.
    child<QRadioButton>(*w, "RB_UseLastParams")->setChecked(true);
    QVERIFY(!presets->isEnabled());
    child<QCheckBox>(*w, "CheckBoxUseSrcDir")->setChecked(true);
    QVERIFY(!child<QLineEdit>(*w, "DirectoryEditDst")->isEnabled());
    QVERIFY(!child<QPushButton>(*w, "ButtonBrowse")->isEnabled());
    // The first start proposes the pictures folder and "Dravik".
    QCOMPARE(child<QLineEdit>(*w, "DirectoryEditDst")->text(), TFormBatchProc::DefaultDestination());
    QVERIFY(TFormBatchProc::DefaultDestination().endsWith(QDir::separator() + QStringLiteral("Dravik")));
}

void BatchWizardTest::selectionAndPages()
{
    Answers answers;
    auto w = makeWizard(answers);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* next = child<QPushButton>(*w, "ButtonNext");
    QVERIFY(!child<QPushButton>(*w, "ButtonPrev")->isVisible());
    QVERIFY(child<QWidget>(*w, "PanelSelection")->isVisible());

    next->click(); // nothing selected yet
    QCOMPARE(w->currentPage(), 0);
    QCOMPARE(answers.texts.value(0),
             QStringLiteral("Для того чтобы продолжить, пожалуйста, выберите обрабатываемые фотографии"));

    // A click toggles the photograph under the mouse.
    auto* grid = child<QListView>(*w, "BrowserImgsBatch");
    const QRect second = grid->visualRect(w->selection()->index(1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w->selection()->selectedNames(), QStringList{FFiles.at(1)});
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w->selection()->selectedCount(), 0);
    QTest::mouseClick(child<QLabel>(*w, "LabelSelectAll"), Qt::LeftButton);
    QCOMPARE(w->selection()->selectedCount(), int(FFiles.size()));
    QTest::mouseClick(child<QLabel>(*w, "LabelSelectNone"), Qt::LeftButton);
    QCOMPARE(w->selection()->selectedCount(), 0);

    w->selection()->toggle(0);
    next->click();
    QCOMPARE(w->currentPage(), 1);
    QCOMPARE(next->text(), QStringLiteral("Конвертировать"));
    QVERIFY(child<QPushButton>(*w, "ButtonPrev")->isVisible());
    QVERIFY(!child<QWidget>(*w, "PanelSelection")->isVisible());
    child<QPushButton>(*w, "ButtonPrev")->click();
    QCOMPARE(w->currentPage(), 0);
}

void BatchWizardTest::cancelAsksFirst()
{
    Answers answers;
    answers.reply = QMessageBox::No;
    auto w = makeWizard(answers);
    w->show();
    child<QPushButton>(*w, "ButtonCancel")->click();
    QVERIFY(w->isVisible());
    QCOMPARE(answers.captions, QStringList{QStringLiteral("Отмена")});
    QCOMPARE(answers.texts, QStringList{QStringLiteral("Вы действительно хотите прервать пакетную обработку?")});
    answers.reply = QMessageBox::Yes;
    child<QPushButton>(*w, "ButtonCancel")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

void BatchWizardTest::destinationRules()
{
    Answers answers;
    auto w = makeWizard(answers);
    QTemporaryDir scratch;
    // A relative path is refused with the path named.
    QVERIFY(!w->CheckDestination(QStringLiteral("relative/out")));
    QCOMPARE(answers.texts.value(0),
             QStringLiteral("Путь \"relative/out\" некорректен. Пожалуйста, проверьте правильность ввода."));
    QCOMPARE(answers.captions.value(0), QStringLiteral("Пакетная обработка"));
    // A folder below a plain file can never be made (as root, permission bits would not stop us).
    QFile plain(scratch.filePath(QStringLiteral("file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!w->CheckDestination(scratch.filePath(QStringLiteral("file/out"))));
    QCOMPARE(answers.texts.size(), 2);
    // A missing folder is made with its parents.
    const QString deep = scratch.filePath(QStringLiteral("a/b/c"));
    QVERIFY(w->CheckDestination(deep));
    QVERIFY(QFileInfo(deep).isDir());
    QCOMPARE(answers.texts.size(), 2);
}

void BatchWizardTest::optimizeFailedMessage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("tail");
    QTest::newRow("six: all listed") << 6 << 6 << QString();
    QTest::newRow("nine: six and 3 more") << 9 << 6 << QStringLiteral("\r\nи еще 3 файла(-ов).");
}

void BatchWizardTest::optimizeFailedMessage()
{
    QFETCH(int, count);
    QFETCH(int, listed);
    QFETCH(QString, tail);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("IMG_%1.CR2").arg(i);
    QString expected = QStringLiteral("Некоторые фотографии не удалось оптимизировать по размеру:");
    for (int i = 0; i < listed; ++i)
        expected += QStringLiteral("\r\n") + names.at(i);
    QCOMPARE(TFormBatchProc::OptimizeFailedText(names), expected + tail);
}

bool BatchWizardTest::runAll(TFormBatchProc& w, const QString& out, bool ownSettings)
{
    w.show();
    w.selection()->setAll(true);
    child<QPushButton>(w, "ButtonNext")->click();
    if (ownSettings)
        child<QRadioButton>(w, "RB_UseLastParams")->setChecked(true);
    child<QLineEdit>(w, "DirectoryEditDst")->setText(out);
    child<QPushButton>(w, "ButtonNext")->click();
    if (w.currentPage() != 2)
        return false;
    return QTest::qWaitFor([&] { return child<QLabel>(w, "LabelProcess")->text().startsWith(QStringLiteral("Пакетная обработка завершена")); },
                           300000);
}

void BatchWizardTest::presetRunGivesTheCommandLinesFiles_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("presets Авто") << false;
    QTest::newRow("each photograph's own settings") << true;
}

void BatchWizardTest::presetRunGivesTheCommandLinesFiles()
{
    QFETCH(bool, own);
    if (!FHaveSamples)
        DRAVIK_QSKIP_FOR_SAMPLE("camera samples");
    Answers answers;
    auto w = makeWizard(answers);
    QTemporaryDir out, cliOut;
    QVERIFY(runAll(*w, out.path(), own));
    QCOMPARE(answers.texts, QStringList{}); // no message: nothing missed its size limit
    // The run held its developments to the memory the machine can spare, as the command line does
    // (what is available moves a little between the run's start and now).
    const qint64 available = batch::AvailableMemoryBytes();
    QVERIFY(available > 0);
    QVERIFY2(w->runMemoryBudget() > available / 2 && w->runMemoryBudget() < available + available / 2,
             qPrintable(QStringLiteral("budget %1 of %2 bytes available").arg(w->runMemoryBudget()).arg(available)));

    // Every photograph written, the broken file reported with its reason and the run went on.
    QCOMPARE(child<QProgressBar>(*w, "ProgressBar")->value(), int(FFiles.size()));
    QCOMPARE(w->failedFiles().size(), 1);
    QVERIFY2(w->failedFiles().at(0).startsWith(QStringLiteral("broken.CR2: ")), qPrintable(w->failedFiles().at(0)));
    QCOMPARE(child<QPushButton>(*w, "ButtonNext")->text(), QStringLiteral("Открыть папку"));
    QCOMPARE(child<QPushButton>(*w, "ButtonCancel")->text(), QStringLiteral("Закрыть"));
    QVERIFY(!child<QLabel>(*w, "ImgLastProc")->pixmap().isNull());
    QCOMPARE(child<QLabel>(*w, "LabelProcess")->text(),
             QStringLiteral("Пакетная обработка завершена с ошибками.\nЗаписано файлов: %1, не обработано: 1.").arg(FFiles.size() - 1));

    // The shooting data goes along: the camera's capture time and lens (read by the command
    // line's test with an independent reader; the bytes are the same below).
    QFile dng(QDir(out.path()).filePath(QStringLiteral("canon_eos_6d.jpg")));
    QVERIFY(dng.open(QIODevice::ReadOnly));
    const QByteArray head = dng.read(64 * 1024);
    QVERIFY(head.contains("2019:06:06 07:29:51"));
    QVERIFY(head.contains("EF24-105mm f/4L IS USM"));

    // The command line with the same choices writes the same bytes.
    QStringList args{QStringLiteral("convert"), own ? QStringLiteral("--own") : QStringLiteral("--auto"),
                     QStringLiteral("--format"), QStringLiteral("jpg"), QStringLiteral("--out"), cliOut.path()};
    for (const QString& f : FFiles)
        args << FFolder.filePath(f);
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dravik-cli"), args);
    QVERIFY(cli.waitForFinished(300000));
    QCOMPARE(cli.exitCode(), 1); // the broken file is not converted
    const auto ours = digests(out.path()), theirs = digests(cliOut.path());
    QCOMPARE(ours.size(), FFiles.size() - 1);
    QCOMPARE(ours, theirs);

    // "Назад" leads back to the settings; the destination was remembered.
    child<QPushButton>(*w, "ButtonPrev")->click();
    QCOMPARE(w->currentPage(), 1);
    QCOMPARE(state::SettingsStore::RegReadString(state::settings::kBatchOutputDir), out.path());
    Answers again;
    QCOMPARE(child<QLineEdit>(*makeWizard(again), "DirectoryEditDst")->text(), out.path());
}

void BatchWizardTest::pauseResumeAndStop()
{
    // Eight copies of the largest sample, so that a run lasts long enough to pause and stop.
    const QString sample = test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (sample.isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("sample IMG_5952.CR2");
    QTemporaryDir folder, out;
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("IMG_%1.CR2").arg(5952 + i);
        QVERIFY(QFile::copy(sample, folder.filePath(name)));
        files << name;
    }
    app::TBatchWizardContext context;
    context.SourceFolder = folder.path();
    context.Files = files;
    context.EditorPresets = &FEditorPresets;
    context.SavePresets = &FSavePresets;
    TFormBatchProc w(context);
    Answers answers;
    answers.reply = QMessageBox::Yes;
    w.setDialogRunner([&answers](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            answers.texts << box->text();
        return answers.reply;
    });
    w.show();
    w.selection()->setAll(true);
    child<QPushButton>(w, "ButtonNext")->click();
    child<QLineEdit>(w, "DirectoryEditDst")->setText(out.path());
    child<QPushButton>(w, "ButtonNext")->click();
    QCOMPARE(w.currentPage(), 2);
    auto* progress = child<QProgressBar>(w, "ProgressBar");

    // Paused after the first file: the files in progress finish, then nothing moves.
    connect(progress, &QProgressBar::valueChanged, &w, [&](int value) {
        if (value == 1)
            w.pauseRun();
    });
    QVERIFY(QTest::qWaitFor([&] { return progress->value() >= 1; }, 120000));
    // The files taken before the pause finish however slow the machine is; then nothing is taken.
    QVERIFY(QTest::qWaitFor([&] { return w.filesInProgress() == 0; }, 120000));
    QVERIFY(QTest::qWaitFor([&] { return QDir(out.path()).entryList(QDir::Files).size() == progress->value(); }, 60000));
    const int paused = progress->value();
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), paused);
    QTest::qWait(1500);
    QCOMPARE(progress->value(), paused);
    QVERIFY2(paused < files.size(), "the run did not pause");
    QVERIFY(w.isRunning());

    // Resumed, then closed: it asks, then stops after the files in progress; no partial file.
    w.resumeRun();
    QVERIFY(QTest::qWaitFor([&] { return progress->value() > paused; }, 120000));
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(answers.texts.value(0), QStringLiteral("Вы действительно хотите прервать пакетную обработку?"));
    const QFileInfoList written = QDir(out.path()).entryInfoList(QDir::Files | QDir::Hidden);
    QVERIFY2(written.size() < files.size(), "the run was not stopped");
    for (const QFileInfo& f : written) {
        QVERIFY2(f.suffix() == QStringLiteral("jpg"), qPrintable(f.fileName()));
        QImage decoded;
        QVERIFY2(decoded.load(f.filePath()), qPrintable(f.fileName()));
    }
}

void BatchWizardTest::aRunWhereEveryFileFailsSaysSo()
{
    // Three files that are no photographs: the run goes through them all and writes nothing.
    QTemporaryDir folder, out;
    QStringList files;
    for (const char* name : {"a.CR2", "b.NEF", "c.DNG"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no photograph");
        files << QString::fromLatin1(name);
    }
    Answers answers;
    app::TBatchWizardContext context;
    context.SourceFolder = folder.path();
    context.Files = files;
    context.Thumbnail = [](int) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    };
    context.EditorPresets = &FEditorPresets;
    context.SavePresets = &FSavePresets;
    TFormBatchProc w(context);
    w.setDialogRunner([&answers](QDialog&) { return answers.reply; });
    w.setFolderOpener([](const QString&) {});
    QVERIFY(runAll(w, out.path(), false));
    QCOMPARE(child<QLabel>(w, "LabelProcess")->text(),
             QStringLiteral("Пакетная обработка завершена: ни один файл не записан.\nНе обработано файлов: 3."));
    QCOMPARE(w.failedFiles().size(), 3);
    QVERIFY(child<QPlainTextEdit>(w, "TextBatchReport")->isVisible());
    QVERIFY(child<QPlainTextEdit>(w, "TextBatchReport")->toPlainText().startsWith(QStringLiteral("Не обработаны (3):")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(BatchWizardTest)
#include "BatchWizardTest.moc"
