// The pictures the build renders into the Data folder's Images: every one the program loads by
// name, at one and two times its size, drawn and of the right kind.
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "widgets/ProgramCursors.h"

class ShippedPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void everyNamedPictureAtOneAndTwoTimesItsSize_data();
    void everyNamedPictureAtOneAndTwoTimesItsSize();
    void folderSlotsLieOnItsFrontFace();
    void grabCursorDrawnSharpAtTwiceTheSize();

private:
    static QString images() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Data/Images/"); }
};

void ShippedPicturesTest::everyNamedPictureAtOneAndTwoTimesItsSize_data()
{
    QTest::addColumn<QString>("twice");
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<bool>("alpha");
    // The browser cells take the folder picture whole: its slots reach (175, 143).
    QTest::newRow("Folder.bmp") << "Folder@2x.bmp" << QSize(180, 150) << false;
    QTest::newRow("Folder_Up.bmp") << "Folder_Up@2x.bmp" << QSize(180, 150) << false;
    QTest::newRow("NoPhotoMini.bmp") << "NoPhotoMini@2x.bmp" << QSize(64, 48) << false;
    QTest::newRow("Marker1.png") << "Marker1@2x.png" << QSize(5, 5) << true;
}

void ShippedPicturesTest::everyNamedPictureAtOneAndTwoTimesItsSize()
{
    QFETCH(QString, twice);
    QFETCH(QSize, atLeast);
    QFETCH(bool, alpha);
    const QImage one(images() + QString::fromLatin1(QTest::currentDataTag()));
    const QImage two(images() + twice);
    QVERIFY2(!one.isNull(), qPrintable(images() + QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(!two.isNull());
    QCOMPARE(two.size(), one.size() * 2);
    QVERIFY(one.width() >= atLeast.width() && one.height() >= atLeast.height());
    QCOMPARE(one.hasAlphaChannel(), alpha);
    // Drawn, not blank; a picture with alpha is see-through somewhere and solid somewhere.
    const QRgb corner = one.pixel(0, 0);
    bool varied = false, clear = false, solid = false;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y);
            varied = varied || p != corner;
            clear = clear || qAlpha(p) == 0;
            solid = solid || qAlpha(p) == 255;
        }
    }
    QVERIFY(varied);
    QVERIFY(solid);
    QCOMPARE(clear, alpha);
}

void ShippedPicturesTest::folderSlotsLieOnItsFrontFace()
{
    // Thumbnails go into (12,21)-(175,79) and (12,85)-(175,143): those corners are on the folder,
    // not on the background around it.
    for (const char* name : { "Folder.bmp", "Folder_Up.bmp" }) {
        const QImage folder(images() + QLatin1String(name));
        QVERIFY(!folder.isNull());
        const QRgb background = folder.pixel(0, folder.height() - 1);
        for (QPoint slot : { QPoint(12, 21), QPoint(175, 21), QPoint(12, 143), QPoint(175, 143), QPoint(94, 82) })
            QVERIFY2(folder.pixel(slot) != background, qPrintable(QStringLiteral("%1 at %2,%3").arg(QLatin1String(name)).arg(slot.x()).arg(slot.y())));
    }
}

void ShippedPicturesTest::grabCursorDrawnSharpAtTwiceTheSize()
{
    for (qreal dpr : { 1.0, 2.0 }) {
        const QCursor cursor = dravik::app::GrabCursor(dpr);
        const QImage image = cursor.pixmap().toImage();
        QCOMPARE(image.size(), QSize(int(32 * dpr), int(32 * dpr)));
        // Light inside a dark outline, see-through around it, the hot spot on the palm.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        const QPoint hot = cursor.hotSpot() * dpr;
        QVERIFY(image.rect().contains(hot));
        QCOMPARE(qAlpha(image.pixel(hot)), 255);
        QVERIFY(qGray(image.pixel(hot)) > 200);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 60;
        QVERIFY(dark > 20 * dpr);
    }
}

QTEST_MAIN(ShippedPicturesTest)
#include "ShippedPicturesTest.moc"
