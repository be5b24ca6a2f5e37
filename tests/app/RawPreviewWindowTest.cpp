/*
 * Qt Test suite for RawPreviewWindow, which develops a RAW file after openFile returns and then
 * emits either imageShown or openFailed, while the tests poll isDeveloping to wait for it. One
 * test checks that the shown picture uses the bitmap's own memory, fits the view and keeps the
 * photograph's colours. Others check that inputs which cannot be read produce a message box, how
 * firstRawFile picks a file in a folder, and that closing the window during development emits
 * neither signal.
 */
#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BitmapView.h"
#include "RawPreviewWindow.h"
#include "QtSampleSkip.h"
#include "TestSamples.h"

using dravik::app::RawPreviewWindow;

class RawPreviewWindowTest : public QObject {
    Q_OBJECT
private slots:
    void developsASampleAndShowsItWithoutCopying();
    void unreadableFileGivesARussianMessage_data();
    void unreadableFileGivesARussianMessage();
    void firstRawFileOfAFolder();
    // Last: closing sets the process-wide cancel flag for good.
    void closingDuringDevelopmentStopsQuietly();
};

void RawPreviewWindowTest::developsASampleAndShowsItWithoutCopying()
{
    // A daylight landscape: sky above, forest below.
    DRAVIK_QREQUIRE_SAMPLE(path, "IMG_5952.CR2");

    RawPreviewWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Dravik"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The spies are connected before openFile so that they record a signal however soon the
    // development ends.
    QSignalSpy shown(&w, &RawPreviewWindow::imageShown);
    QSignalSpy failed(&w, &RawPreviewWindow::openFailed);
    w.openFile(path);
    // isDeveloping is still true straight after openFile, so the work runs in the background and
    // the test then polls for up to 120 s.
    QVERIFY(w.isDeveloping());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isDeveloping(), 120000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(shown.count(), 1);

    const dravik::app::BitmapView* view = w.view();
    QVERIFY(view->bitmap() && !view->bitmap()->isEmpty());
    const QImage& image = view->image();
    QCOMPARE(image.size(), QSize(view->bitmap()->width(), view->bitmap()->height()));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // The QImage's pixel pointer equals the bitmap's bits, so the view wraps the bitmap's memory
    // instead of holding its own pixel buffer.
    QCOMPARE(static_cast<const void*>(image.constBits()), static_cast<const void*>(view->bitmap()->bits()));

    // Scaled to fit: inside the view, touching two opposite sides, aspect kept within a pixel.
    const QRect r = view->imageRect();
    QVERIFY(view->rect().contains(r));
    QVERIFY(r.width() == view->width() || r.height() == view->height());
    const double aspect = double(image.width()) / image.height();
    // Example: with an aspect of 1.5 and a rect height of 400, the width should be 600, and the
    // allowed error of aspect + 1 = 2.5 px absorbs rounding in the scaled rect.
    QVERIFY(std::abs(r.width() - r.height() * aspect) <= aspect + 1);

    // Something was drawn there: the shown picture is not one flat colour.
    const QImage shot = w.view()->grab().toImage();
    const QRgb first = shot.pixel(r.center());
    bool varied = false;
    // Samples every seventh pixel inside the rect and stops at the first one that differs from the
    // centre pixel.
    for (int y = r.top(); y < r.bottom() && !varied; y += 7)
        for (int x = r.left(); x < r.right() && !varied; x += 7)
            varied = shot.pixel(x, y) != first;
    QVERIFY(varied);

    // Developed with the file's own settings: a bright blue sky over a darker forest (a black level
    // applied twice, for one, leaves a dark green sky).
    const auto mean = [&image](int top, int bottom, int shift) {
        qint64 sum = 0, n = 0;
        for (int y = top; y < bottom; y += 3)
            for (int x = 0; x < image.width(); x += 3, ++n)
                sum += (image.pixel(x, y) >> shift) & 0xFF;
        return int(sum / n);
    };
    const int h = image.height();
    // The sky band is the top quarter and the forest band runs from 5/8 to 7/8 of the height; for
    // h = 2000 these are rows 0–499 and 1250–1749.
    const int skyRed = mean(0, h / 4, 16), skyBlue = mean(0, h / 4, 0);
    const int forestGreen = mean(h * 5 / 8, h * 7 / 8, 8), skyGreen = mean(0, h / 4, 8);
    qInfo("sky R %d G %d B %d, forest G %d", skyRed, skyGreen, skyBlue, forestGreen);
    QVERIFY(skyBlue > 120);
    QVERIFY(skyBlue > skyRed);
    QVERIFY(skyGreen > forestGreen + 40);
}

void RawPreviewWindowTest::unreadableFileGivesARussianMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file with a RAW name") << "text";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("no file at all") << "none";
}

void RawPreviewWindowTest::unreadableFileGivesARussianMessage()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // No branch matches "none", so the path stays an empty string.
    QString path;
    if (kind == QLatin1String("text")) {
        path = dir.filePath(QStringLiteral("снимок.CR2"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a photograph\n");
    } else if (kind == QLatin1String("missing"))
        path = dir.filePath(QStringLiteral("absent.NEF"));
    else if (kind == QLatin1String("folder"))
        path = dir.path();

    RawPreviewWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy failed(&w, &RawPreviewWindow::openFailed);
    w.openFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isDeveloping(), 60000);
    QCOMPARE(failed.count(), 1);
    QMessageBox* box = w.errorBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Dravik"));
    QVERIFY(box->text().startsWith(QStringLiteral("Не удалось открыть файл")));
    QVERIFY(w.view()->image().isNull());
    box->button(QMessageBox::Ok)->click();
    // Polled because the box is not cleared at once when Ok is clicked.
    QTRY_VERIFY(!w.errorBox());
}

void RawPreviewWindowTest::firstRawFileOfAFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty folder yields an empty string.
    QCOMPARE(RawPreviewWindow::firstRawFile(dir.path()), QString());
    for (const char* name : {"a.txt", "c.dng", "b.NEF", "README.md"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The files are empty, so the choice rests on their names alone; b.NEF wins over c.dng, which
    // it precedes in name order.
    QCOMPARE(RawPreviewWindow::firstRawFile(dir.path()), dir.filePath(QStringLiteral("b.NEF")));
    // A path that does not exist also yields an empty string.
    QCOMPARE(RawPreviewWindow::firstRawFile(dir.filePath(QStringLiteral("nothing-here"))), QString());
}

void RawPreviewWindowTest::closingDuringDevelopmentStopsQuietly()
{
    DRAVIK_QREQUIRE_SAMPLE(path, "IMG_5952.CR2");

    RawPreviewWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy shown(&w, &RawPreviewWindow::imageShown);
    QSignalSpy failed(&w, &RawPreviewWindow::openFailed);
    w.openFile(path);
    QVERIFY(w.close()); // waits for the worker, which stops at LibRaw's next progress report
    QTRY_VERIFY(!w.isDeveloping());
    // The short wait lets any queued signal from the stopped worker arrive before the spies are
    // counted.
    QTest::qWait(50);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(failed.count(), 0); // a cancelled development is no error to report
    QVERIFY(!w.errorBox());
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(RawPreviewWindowTest)
#include "RawPreviewWindowTest.moc"
