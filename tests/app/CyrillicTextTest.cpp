// The Russian interface must come out as letters, not as boxes, on the offscreen platform too:
// Qt finds its fonts through fontconfig, and a machine without a Cyrillic font draws every
// letter as the same missing-glyph box.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

const QString kCaption = QString::fromUtf8("ПРОСМОТР РЕДАКТОР СОХРАНЕНИЕ ПЕЧАТЬ");
const QString kLetters = QString::fromUtf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");

QImage renderText(const QString& text, const QFont& font)
{
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += qGray(row[x]) < 128;
    }
    return n;
}

} // namespace

class CyrillicTextTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aFontWithCyrillicIsInstalled();
    void everyLetterHasAGlyph();
    void windowCaptionRendersAsLetters();
};

void CyrillicTextTest::init()
{
    // Without a single real font Qt may crash laying out text; the first test says why.
    if (qstrcmp(QTest::currentTestFunction(), "aFontWithCyrillicIsInstalled") != 0
        && QFontDatabase::families(QFontDatabase::Cyrillic).isEmpty())
        QFAIL("no font with Cyrillic letters; see aFontWithCyrillicIsInstalled");
}

void CyrillicTextTest::aFontWithCyrillicIsInstalled()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::Cyrillic);
    QVERIFY2(!families.isEmpty(),
        "no font with Cyrillic letters found; install fonts-dejavu-core and fontconfig (scripts/install-deps.sh)");
}

void CyrillicTextTest::everyLetterHasAGlyph()
{
    // Lay the letters out as a label would, font fallback included, and look at the glyphs chosen:
    // index 0 is the missing-glyph box.
    QTextLayout layout(kLetters, QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : runs) {
        for (const quint32 index : run.glyphIndexes())
            QVERIFY2(index != 0, qPrintable(QStringLiteral("a letter has no glyph in ") + run.rawFont().familyName()));
        glyphs += run.glyphIndexes().size();
    }
    QCOMPARE(glyphs, kLetters.size());
}

void CyrillicTextTest::windowCaptionRendersAsLetters()
{
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("Dravik — ") + kCaption);
    QVBoxLayout layout(&window);
    QLabel label(kCaption);
    layout.addWidget(&label);
    window.resize(420, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Dravik — ") + kCaption);

    const QImage shot = label.grab().toImage();
    QVERIFY2(darkPixels(shot) > 50, "the caption left the label blank");

    // Two different words draw differently; boxes would draw alike.
    const QImage zhe = renderText(QString::fromUtf8("ЖЖЖЖ"), label.font());
    const QImage shcha = renderText(QString::fromUtf8("ЩЩЩЩ"), label.font());
    QVERIFY(darkPixels(zhe) > 20);
    QVERIFY2(zhe != shcha, qPrintable(QStringLiteral("Ж and Щ look the same in ") + QFontInfo(label.font()).family()));
}

QTEST_MAIN(CyrillicTextTest)
#include "CyrillicTextTest.moc"
