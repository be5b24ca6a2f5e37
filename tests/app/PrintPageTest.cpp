// The print page and its preview, against a private print server whose two queues write PDF files
// (started by the test run: tests/print/cups-fixture.sh). The PDFs are read back with poppler's tools.
#include <cmath>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "print/PrintLayout.h"
#include "print/TPrintPage.h"
#include "print/TPrintPreviewDialog.h"

using namespace dravik::app;

namespace {

// A photograph-like test picture, 3:2, with a different colour in each corner.
QImage testPicture(int w = 1500, int h = 1000)
{
    // The default 1500 x 1000 size gives the 3:2 ratio that the placement checks divide by 1.5.
    // The gradient runs from the top-left to the bottom-right, the red square sits in the top-left
    // corner and the yellow one in the bottom-right.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 90, 200));
    g.setColorAt(1, QColor(40, 140, 60));
    p.fillRect(image.rect(), g);
    p.fillRect(0, 0, 50, 50, Qt::red);
    p.fillRect(w - 50, h - 50, 50, 50, Qt::yellow);
    return image;
}

// Empty when the variable is unset; init() reads that as the print server not running.
QString cupsDir()
{
    return QString::fromLocal8Bit(qgetenv("DRAVIK_CUPS_DIR"));
}

// Returns an empty string when the program does not finish within 30 seconds or exits with a
// non-zero code, so callers treat an empty result as "not ready or failed" rather than as output.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One placed picture of a printed PDF: its pixel size, its size on paper in points, and the page size.
struct PrintedPage {
    // Page count from pdfinfo's "Pages:" line; it stays 0 when the file was never read.
    int pages = 0;
    // Width and height in points from pdfinfo's "Page size:" line.
    QSizeF pagePoints;
    // Number of "image" rows listed by pdfimages; pixels and placedPoints keep only the last such
    // row.
    int images = 0;
    QSize pixels;
    QSizeF placedPoints;
};

// Waits for the queue's output file to be complete and reads it back.
PrintedPage waitForPdf(const QString& path)
{
    // If nothing readable appears, out keeps pages 0 and images 0, so the caller's QCOMPARE fails
    // instead of the test hanging.
    PrintedPage out;
    QString info;
    // Polls every 100 ms, at most 300 times (about 30 s), until pdfinfo succeeds on the file, so a
    // file that pdfinfo cannot read yet is tried again.
    for (int i = 0; i < 300 && info.isEmpty(); ++i) {
        QTest::qWait(100);
        if (QFile::exists(path))
            info = run(QStringLiteral("pdfinfo"), {path});
    }
    if (info.isEmpty())
        return out;
    // After simplified(), "Pages: 1" splits into ["Pages:", "1"], and "Page size: 595.28 x 841.89
    // pts (A4)" splits into ["Page", "size:", "595.28", "x", "841.89", ...], hence fields 1, 2 and
    // 4.
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (line.startsWith(QLatin1String("Pages:")))
            out.pages = f.value(1).toInt();
        if (line.startsWith(QLatin1String("Page size:")))
            out.pagePoints = QSizeF(f.value(2).toDouble(), f.value(4).toDouble());
    }
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'));
    // mid(2) skips pdfimages' two header lines, the column names and the dashed rule under them.
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // Column 2 is the image type, so rows such as soft masks are not counted as placed
        // pictures.
        if (f.size() < 14 || f.at(2) != QLatin1String("image"))
            continue;
        ++out.images;
        out.pixels = QSize(f.at(3).toInt(), f.at(4).toInt());
        // Size on paper is pixels × 72 / ppi. For example, 1500 pixels listed at 187.83 x-ppi
        // gives 575 pt.
        out.placedPoints = QSizeF(out.pixels.width() * 72.0 / f.at(12).toDouble(),
                                  out.pixels.height() * 72.0 / f.at(13).toDouble());
    }
    return out;
}

bool near(double a, double b, double relative = 0.01)
{
    return std::abs(a - b) <= relative * std::max(std::abs(a), std::abs(b)) + 0.5;
}

} // namespace

// QTest runs the private slots in declaration order and calls init() before each one.
class PrintPageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void photoRectFollowsTheSizeChoice_data();
    void photoRectFollowsTheSizeChoice();
    void gammaCorrectionMapsLevels();
    void listsTheSystemPrintersWithTheDefaultChosen();
    void withoutPrintersThePageIsRefused();
    void printedPageMatchesTheChosenSize_data();
    void printedPageMatchesTheChosenSize();
    void orientationChangedInPropertiesIsUsed();
    void unitsKeepLengthsOnPaper();

private:
    // Prints the test picture through the page's preview with the given choices; the queue's PDF path.
    QString printThroughPage(TPrintPage& page, const QString& queue, const PrintLayoutOptions& options);
};

// Only the two pure-layout tests may run without the print server. Every other test fails at once
// instead of waiting on a queue that never writes.
void PrintPageTest::init()
{
    if (cupsDir().isEmpty() && QTest::currentTestFunction() != QByteArray("photoRectFollowsTheSizeChoice")
        && QTest::currentTestFunction() != QByteArray("gammaCorrectionMapsLevels"))
        QFAIL("DRAVIK_CUPS_DIR is not set: run through ctest, which starts the private print server");
}

void PrintPageTest::photoRectFollowsTheSizeChoice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("givenW");
    QTest::addColumn<double>("givenH");
    QTest::addColumn<double>("marginCm");
    QTest::addColumn<QRectF>("expected");
    // A4 portrait in points with a 10 pt unprintable border; picture 1500 x 1000.
    const double cm = 72.0 / 2.54;
    // Fit at the centre: width 575 is the printable width, height 575 / 1.5 = 383.333, and the top
    // 421 − 191.667 centres the picture on the paper's half-height of 842 / 2.
    QTest::newRow("fit: printable width, centred") << int(PrintSizeMode::Fit) << int(PrintPosition::Center) << 0.0 << 0.0
                                                  << 0.0 << QRectF(10, 421 - 191.667, 575, 383.333);
    // With 1 cm margins (28.35 pt), the rectangle starts 1 cm from the paper's edge rather than
    // from the 10 pt printable edge, and the width is the paper width minus both margins.
    QTest::newRow("fit, top left, 1 cm margins") << int(PrintSizeMode::Fit) << int(PrintPosition::TopLeft) << 0.0 << 0.0
                                                << 1.0 << QRectF(cm, cm, 595 - 2 * cm, (595 - 2 * cm) / 1.5);
    QTest::newRow("stretch fills the area") << int(PrintSizeMode::Stretch) << int(PrintPosition::Center) << 0.0 << 0.0
                                           << 0.0 << QRectF(10, 10, 575, 822);
    // As-is at 300 ppi: 1500 px / 300 = 5 in = 360 pt and 1000 px gives 240 pt, placed against the
    // printable right edge (585) and bottom edge (832).
    QTest::newRow("as it is, 300 ppi, bottom right") << int(PrintSizeMode::AsIs) << int(PrintPosition::BottomRight) << 0.0
                                                    << 0.0 << 0.0 << QRectF(585 - 360, 832 - 240, 360, 240);
    // 10 cm is 283.46 pt, centred on the paper's middle at 297.5; the top is the printable top of
    // 10.
    QTest::newRow("given 10 x 5 cm") << int(PrintSizeMode::Given) << int(PrintPosition::TopCenter) << 10.0 << 5.0 << 0.0
                                    << QRectF(297.5 - 5 * cm, 10, 10 * cm, 5 * cm);
    // With only a 15 cm width given, the 3:2 picture gets a height of 10 cm.
    QTest::newRow("given width only keeps proportions") << int(PrintSizeMode::Given) << int(PrintPosition::TopLeft) << 15.0
                                                       << 0.0 << 0.0 << QRectF(10, 10, 15 * cm, 10 * cm);
    // With no size given, the picture falls back to the fit result: full printable width at the
    // top-left.
    QTest::newRow("given nothing fits") << int(PrintSizeMode::Given) << int(PrintPosition::TopLeft) << 0.0 << 0.0 << 0.0
                                       << QRectF(10, 10, 575, 383.333);
}

void PrintPageTest::photoRectFollowsTheSizeChoice()
{
    QFETCH(int, mode);
    QFETCH(int, position);
    QFETCH(double, givenW);
    QFETCH(double, givenH);
    QFETCH(double, marginCm);
    QFETCH(QRectF, expected);
    PrintLayoutOptions o;
    o.size = PrintSizeMode(mode);
    o.position = PrintPosition(position);
    o.givenWidth = givenW;
    o.givenHeight = givenH;
    // The same value in centimetres goes on all four sides; the rows use 0 except the 1 cm case.
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = marginCm;
    // A4 in whole points with a 10 pt unprintable border on every side, so the printable area is
    // 575 x 822.
    const QRectF paper(0, 0, 595, 842), printable(10, 10, 575, 822);
    const QRectF r = PhotoRectOnPage(QSizeF(1500, 1000), paper, printable, o);
    // Each edge is compared to within 0.01 pt, so expected values rounded to three decimals, such
    // as 383.333, still match.
    QVERIFY2(std::abs(r.left() - expected.left()) < 0.01 && std::abs(r.top() - expected.top()) < 0.01
                 && std::abs(r.width() - expected.width()) < 0.01 && std::abs(r.height() - expected.height()) < 0.01,
             qPrintable(QStringLiteral("got %1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())));
    // An empty picture places nothing.
    QVERIFY(PhotoRectOnPage(QSizeF(0, 1000), paper, printable, o).isEmpty());
}

void PrintPageTest::gammaCorrectionMapsLevels()
{
    // Black and white are the fixed points of any gamma curve; the middle pixel shows the curve
    // itself.
    QImage grey(3, 1, QImage::Format_RGB32);
    grey.setPixel(0, 0, qRgb(0, 0, 0));
    grey.setPixel(1, 0, qRgb(64, 128, 192));
    grey.setPixel(2, 0, qRgb(255, 255, 255));
    QCOMPARE(GammaCorrected(grey, 1.0), grey);
    // With gamma 2 the exponent is 1/2. Tracing each channel: 64 gives 127.75, rounded to 128; 128
    // gives 180.7, rounded to 181; 192 gives 221.3, rounded to 221. The expected values are
    // therefore rounded to the nearest level.
    const QImage brighter = GammaCorrected(grey, 2.0);
    QCOMPARE(brighter.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(brighter.pixel(2, 0), qRgb(255, 255, 255));
    // 255 * (v / 255) ^ (1 / 2)
    QCOMPARE(brighter.pixel(1, 0), qRgb(128, 181, 221));
}

void PrintPageTest::listsTheSystemPrintersWithTheDefaultChosen()
{
    // The fixture's server has exactly two queues, so the box must match both Qt's printer list
    // and the fixed pair, in that order.
    TPrintPage page;
    page.FillPrinters();
    auto* box = page.findChild<QComboBox*>(QStringLiteral("CB_Printer"));
    QVERIFY(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, QPrinterInfo::availablePrinterNames());
    QCOMPARE(items, (QStringList{QStringLiteral("DravikFile"), QStringLiteral("DravikPhoto")}));
    // The second queue is the system's default.
    QCOMPARE(box->currentText(), QStringLiteral("DravikPhoto"));
    // The tooltip carries the chosen printer's name and follows each change of selection, as the
    // next check shows.
    QCOMPARE(box->toolTip(), QStringLiteral("DravikPhoto"));

    box->setCurrentIndex(0);
    QCOMPARE(box->toolTip(), QStringLiteral("DravikFile"));
    QString shownFor;
    // The runner takes the place of the dialog's modal run. Rejecting leaves the printer
    // unchanged, and the recorded name proves Properties opens for the printer chosen in the box,
    // not the default one.
    page.setDialogRunner([&](QDialog& d) {
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&d))
            shownFor = setup->printer()->printerName();
        return int(QDialog::Rejected);
    });
    page.findChild<QPushButton*>(QStringLiteral("ButtonPrinterProperties"))->click();
    QCOMPARE(shownFor, QStringLiteral("DravikFile"));
}

void PrintPageTest::withoutPrintersThePageIsRefused()
{
    TPrintPage page; // never filled: no printer known
    QString caption, text;
    page.setDialogRunner([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            caption = box->windowTitle();
            text = box->text();
        }
        // Accepting the message box lets ConfirmCanEnter return without a real modal loop.
        return int(QDialog::Accepted);
    });
    QVERIFY(!page.ConfirmCanEnter(nullptr));
    QCOMPARE(caption, QStringLiteral("Печать"));
    QCOMPARE(text, QStringLiteral("Принтеры не обнаружены.\r\n\r\nПожалуйста, убедитесь что ваш принтер присутствует в "
                                  "системе, и перезапустите программу."));
    // Properties and print do nothing without a printer.
    bool anyDialog = false;
    // This second runner flags any dialog at all. The image provider is set so that a refusal to
    // print can only come from the missing printer.
    page.setDialogRunner([&](QDialog&) { anyDialog = true; return int(QDialog::Rejected); });
    page.ButtonPrinterPropertiesClick();
    page.setImageProvider([] { return testPicture(); });
    page.ButtonPrintClick();
    QVERIFY(!anyDialog);
}

QString PrintPageTest::printThroughPage(TPrintPage& page, const QString& queue, const PrintLayoutOptions& options)
{
    page.FillPrinters();
    auto* box = page.findChild<QComboBox*>(QStringLiteral("CB_Printer"));
    box->setCurrentIndex(box->findText(queue));
    // Each queue writes its output to out/<queue>.pdf under the fixture folder. Removing the file
    // first ensures waitForPdf sees only this print.
    const QString pdf = cupsDir() + QStringLiteral("/out/") + queue + QStringLiteral(".pdf");
    QFile::remove(pdf);
    page.setImageProvider([] { return testPicture(); });
    bool printed = false;
    auto previous = std::make_shared<TPrintPreviewDialog::DialogRunner>();
    // Only the preview titled "Печать" gets the options and print() called; returning its own
    // result tells the page how the preview ended. Any other dialog runs for real through exec().
    page.setDialogRunner([&](QDialog& d) {
        if (auto* preview = qobject_cast<TPrintPreviewDialog*>(&d)) {
            if (preview->windowTitle() != QStringLiteral("Печать"))
                return int(QDialog::Rejected);
            preview->setOptions(options);
            printed = preview->print();
            return preview->result();
        }
        return d.exec();
    });
    page.findChild<QPushButton*>(QStringLiteral("ButtonPrint"))->click();
    // Empty when no matching preview came up or print() returned false; callers check for that.
    return printed ? pdf : QString();
}

void PrintPageTest::printedPageMatchesTheChosenSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("givenWcm");
    QTest::addColumn<double>("givenHcm");
    // Row names are the size captions the preview's box shows; see the item texts checked in
    // unitsKeepLengthsOnPaper.
    QTest::newRow("Уместить") << int(PrintSizeMode::Fit) << 0.0 << 0.0;
    QTest::newRow("Растянуть") << int(PrintSizeMode::Stretch) << 0.0 << 0.0;
    QTest::newRow("10 x 4 cm") << int(PrintSizeMode::Given) << 10.0 << 4.0;
}

void PrintPageTest::printedPageMatchesTheChosenSize()
{
    QFETCH(int, mode);
    QFETCH(double, givenWcm);
    QFETCH(double, givenHcm);
    TPrintPage page;
    page.FillPrinters();
    auto* box = page.findChild<QComboBox*>(QStringLiteral("CB_Printer"));
    box->setCurrentIndex(box->findText(QStringLiteral("DravikFile")));
    // A4 portrait is set on the page's own printer before printing, and the printable rectangle is
    // taken from that same layout, so the expected sizes use the page's margins.
    QPrinter* printer = page.CurrentPrinter();
    QVERIFY(printer);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    const QRectF printable = PrintableRect(printer->pageLayout());

    PrintLayoutOptions options;
    options.size = PrintSizeMode(mode);
    options.givenWidth = givenWcm;
    options.givenHeight = givenHcm;
    const QString pdf = printThroughPage(page, QStringLiteral("DravikFile"), options);
    QVERIFY2(!pdf.isEmpty(), "the preview did not print");
    const PrintedPage out = waitForPdf(pdf);
    QCOMPARE(out.pages, 1);
    // A4 measures 595.276 x 841.89 pt; near()'s half-point slack absorbs the rounding in 595.3 and
    // 841.9.
    QVERIFY2(near(out.pagePoints.width(), 595.3) && near(out.pagePoints.height(), 841.9), "not an A4 portrait page");
    QCOMPARE(out.images, 1);
    // The picture is embedded at its full pixel size; the scaling lives in the placement, which
    // waitForPdf turns into points through the ppi columns.
    QCOMPARE(out.pixels, QSize(1500, 1000));
    const QSizeF placed = out.placedPoints;
    const QString got = QStringLiteral("placed %1 x %2 pt, printable %3 x %4 pt")
                            .arg(placed.width()).arg(placed.height()).arg(printable.width()).arg(printable.height());
    switch (PrintSizeMode(mode)) {
    case PrintSizeMode::Fit: // the printable width, the photograph's proportions
        QVERIFY2(near(placed.width(), printable.width()) && near(placed.height(), printable.width() / 1.5), qPrintable(got));
        break;
    case PrintSizeMode::Stretch: // the whole printable area
        QVERIFY2(near(placed.width(), printable.width()) && near(placed.height(), printable.height()), qPrintable(got));
        break;
    default:
        // 10 x 4 cm is 283.46 x 113.39 pt. The 3:2 height for 10 cm would be 6.67 cm, so both
        // given values must come through unchanged.
        QVERIFY2(near(placed.width(), givenWcm * 72 / 2.54) && near(placed.height(), givenHcm * 72 / 2.54), qPrintable(got));
    }
}

void PrintPageTest::orientationChangedInPropertiesIsUsed()
{
    TPrintPage page;
    page.FillPrinters();
    auto* box = page.findChild<QComboBox*>(QStringLiteral("CB_Printer"));
    box->setCurrentIndex(box->findText(QStringLiteral("DravikFile")));
    page.CurrentPrinter()->setPageSize(QPageSize(QPageSize::A4));
    // No dialog is shown; the runner turns the page setup's printer to landscape and accepts, as a
    // user would.
    page.setDialogRunner([](QDialog& d) {
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&d))
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
        return int(QDialog::Accepted);
    });
    page.findChild<QPushButton*>(QStringLiteral("ButtonPrinterProperties"))->click();
    // The choice stays with that printer: switching away and back keeps it.
    box->setCurrentIndex(box->findText(QStringLiteral("DravikPhoto")));
    box->setCurrentIndex(box->findText(QStringLiteral("DravikFile")));
    QCOMPARE(page.CurrentPrinter()->pageLayout().orientation(), QPageLayout::Landscape);

    // Default options; the pdf path is non-empty only if the preview's print() succeeded.
    const QString pdf = printThroughPage(page, QStringLiteral("DravikFile"), PrintLayoutOptions{});
    QVERIFY(!pdf.isEmpty());
    const PrintedPage out = waitForPdf(pdf);
    QCOMPARE(out.pages, 1);
    // Fitted on a landscape sheet, the 3:2 picture spans much of the long side of A4; upright it
    // could be no wider than the short side. The print server turns the sheet upright for the paper
    // and scales it a little, so the picture's size tells the orientation, not the page box.
    const QRectF landscape = PrintableRect(page.CurrentPrinter()->pageLayout());
    QVERIFY2(landscape.width() > landscape.height(), "the printer's layout is not landscape");
    // For example, with 10 pt margins the landscape printable area is 822 x 575, so the threshold
    // is 1.25 × 575 ≈ 719 pt. A fitted landscape picture is 822 pt wide, while an upright one
    // could be at most 575 pt wide.
    const double shortSide = landscape.height();
    QVERIFY2(std::max(out.placedPoints.width(), out.placedPoints.height()) > 1.25 * shortSide,
             qPrintable(QStringLiteral("placed %1 x %2 pt").arg(out.placedPoints.width()).arg(out.placedPoints.height())));
}

void PrintPageTest::unitsKeepLengthsOnPaper()
{
    // The dialog gets a PDF-output printer of its own in the temporary folder, so this test prints
    // through no queue.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("dravik-units.pdf")));
    TPrintPreviewDialog dialog(printer, testPicture(300, 200));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Печать"));
    PrintLayoutOptions o;
    o.unit = PrintUnit::Centimetres;
    o.size = PrintSizeMode::Given;
    // 2.54 cm is one inch and 5.08 cm two inches, so after switching units the same lengths on
    // paper must read 1.0 and 2.0.
    o.givenWidth = 2.54;
    o.marginLeft = 5.08;
    dialog.setOptions(o);
    auto* units = dialog.findChild<QComboBox*>(QStringLiteral("CB_PrintUnits"));
    QVERIFY(units);
    QCOMPARE(units->currentText(), QStringLiteral("Сантиметры"));
    units->setCurrentIndex(0); // inches
    QCOMPARE(dialog.options().unit, PrintUnit::Inches);
    QVERIFY(std::abs(dialog.options().givenWidth - 1.0) < 0.01);
    QVERIFY(std::abs(dialog.options().marginLeft - 2.0) < 0.01);
    // Each listed widget must exist; the failure message names the one that is missing.
    for (const char* name : {"CB_PrintPosition", "CB_PrintSize", "SpinEditPrintWidth", "SpinEditPrintHeight",
                             "SpinEditMarginLeft", "SpinEditPrintGamma", "ButtonPrinterSetup", "ButtonDoPrint", "PrintPreview"})
        QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(name)), name);
    auto* size = dialog.findChild<QComboBox*>(QStringLiteral("CB_PrintSize"));
    // Items 1 and 2 of the size box are checked by their captions; item 0 is not checked here.
    QCOMPARE(size->itemText(1), QStringLiteral("Уместить"));
    QCOMPARE(size->itemText(2), QStringLiteral("Растянуть"));
}

QTEST_MAIN(PrintPageTest)
#include "PrintPageTest.moc"
