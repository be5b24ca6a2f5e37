// The program on a screen of two device pixels per widget pixel (QT_SCALE_FACTOR=2, set before the
// application starts): the zoom view at 100 % puts every photograph pixel on one device pixel,
// the thumbnail grid draws thumbnails made at the screen's resolution one to one, and the cursors
// and markers take their 2x pictures from the Data folder.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "browse/BrowserImagesView.h"
#include "browse/CellPictures.h"
#include "browse/BrowserImagesDelegate.h"
#include "browse/TBrowserGridModel.h"
#include "browse/TThreadPreview.h"
#include "crop/TKdRubberbandLayer.h"
#include "imaging/Bitmap32.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"

using dravik::app::TImageZoomForm;
using dravik::imaging::Bitmap32;

namespace {

constexpr uint32_t kMarker = 0xFFFF00FF; // the first pixel of every test picture, found on screen by it

// A picture whose every pixel differs from its neighbours, so any enlargement or shift shows.
std::shared_ptr<Bitmap32> patterned(int w, int h)
{
    auto b = std::make_shared<Bitmap32>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u);
            b->scanLine(y)[x] = 0xFF000000u | ((v >> 8) & 0x00FFFFFFu);
        }
    }
    b->scanLine(0)[0] = kMarker;
    return b;
}

// A widget as the screen shows it: one image pixel per device pixel.
QImage onScreen(QWidget* w)
{
    const QPixmap shot = w->grab();
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the marker pixel is on the screen image; (-1, -1) when it is not.
QPoint findMarker(const QImage& screen)
{
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if ((screen.pixel(x, y) | 0xFF000000u) == kMarker)
                return {x, y};
    return {-1, -1};
}

// How many pixels of the picture, from (sx, sy), differ from the screen image from its point at.
int mismatches(const QImage& screen, QPoint at, const Bitmap32& picture, int sx, int sy, QSize part)
{
    int bad = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            bad += (screen.pixel(at.x() + x, at.y() + y) & 0xFFFFFFu) != (picture.scanLine(sy + y)[sx + x] & 0xFFFFFFu);
    return bad;
}

QString dataImages()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Data/Images/");
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void zoomAtOneHundredPercentIsOnePhotographPixelPerDevicePixel_data();
    void zoomAtOneHundredPercentIsOnePhotographPixelPerDevicePixel();
    void fitCountsDevicePixels();
    void gridThumbnailsAreMadeAndDrawnAtDeviceResolution_data();
    void gridThumbnailsAreMadeAndDrawnAtDeviceResolution();
    void cursorsAndMarkersTakeTheirTwiceAsLargePictures();
    void folderAndNoPhotoPicturesAreDrawnAtDeviceResolution();
    void folderSlotThumbnailsAreComposedAtDeviceResolution();
};

void HiDpiTest::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void HiDpiTest::zoomAtOneHundredPercentIsOnePhotographPixelPerDevicePixel_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QPoint>("scroll");
    // Smaller than the view (centred), and larger than it, scrolled to an odd place.
    QTest::newRow("centred") << QSize(301, 203) << QPoint(0, 0);
    QTest::newRow("scrolled") << QSize(1700, 1300) << QPoint(137, 91);
}

void HiDpiTest::zoomAtOneHundredPercentIsOnePhotographPixelPerDevicePixel()
{
    QFETCH(QSize, photo);
    QFETCH(QPoint, scroll);
    TImageZoomForm form;
    form.resize(420, 320);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto bitmap = patterned(photo.width(), photo.height());
    form.SetBitmap(bitmap);
    form.ScaleFullsize();
    QCOMPARE(form.CurrentZoom(), 100.0);
    QCOMPARE(form.LabelScale()->text(), QStringLiteral("100%"));
    auto* view = form.ImgView32();
    view->horizontalScrollBar()->setValue(scroll.x());
    view->verticalScrollBar()->setValue(scroll.y());
    QCOMPARE(form.ScrollPosition(), scroll);

    const QImage screen = onScreen(view->viewport());
    QCOMPARE(screen.size(), view->viewport()->size() * 2);
    // The photograph pixel under the viewport's top-left widget pixel, and where its first
    // visible pixel lands on the device.
    const QPointF first = view->viewportToBitmap(QPointF(0, 0));
    const int sx = std::max(0, int(std::floor(first.x())));
    const int sy = std::max(0, int(std::floor(first.y())));
    QPoint at(0, 0);
    if (scroll.isNull()) {
        at = findMarker(screen);
        QVERIFY(at.x() > 0 && at.y() > 0);
    } else {
        // Scrolled by widget pixels: two photograph pixels per scroll step.
        QCOMPARE(QPoint(sx, sy), scroll * 2);
    }
    const QSize part(std::min(photo.width() - sx, screen.width() - at.x()), std::min(photo.height() - sy, screen.height() - at.y()));
    QVERIFY(part.width() > 100 && part.height() > 100);
    QCOMPARE(mismatches(screen, at, *bitmap, sx, sy, part), 0);
    // A click lands on the photograph pixel under the device pixels it covers.
    const QPointF clicked = view->viewportToBitmap(QPointF(at) / 2 + QPointF(10.25, 20.25));
    QCOMPARE(QPoint(int(std::floor(clicked.x())), int(std::floor(clicked.y()))), QPoint(sx + 20, sy + 40));
}

void HiDpiTest::fitCountsDevicePixels()
{
    // 600 x 400 photograph pixels: more than the view's widget pixels, well inside its device pixels.
    TImageZoomForm form;
    form.resize(420, 320);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize client = form.ImgView32()->clientSize();
    QVERIFY(client.width() < 600 && client.width() * 2 - 50 >= 600 && client.height() * 2 - 50 >= 400);
    form.SetBitmap(patterned(600, 400));
    form.ScaleFitImg();
    QVERIFY(form.IsFitMode());
    QCOMPARE(form.CurrentZoom(), 100.0);
    // Larger than the device pixels: the fit reduces it to the device area.
    form.SetBitmap(patterned(3000, 2000));
    QVERIFY(form.CurrentZoom() < 100.0);
    QVERIFY(form.CurrentZoom() / 100.0 * 3000 <= client.width() * 2);
    QVERIFY(form.CurrentZoom() / 100.0 * 3000 > client.width() * 2 * 0.9);
}

void HiDpiTest::gridThumbnailsAreMadeAndDrawnAtDeviceResolution_data()
{
    QTest::addColumn<int>("shortBy");
    // As wide as the box, and a pixel short of it as rounding in a reduction may leave it.
    QTest::newRow("box") << 0;
    QTest::newRow("pixel short") << 1;
}

void HiDpiTest::gridThumbnailsAreMadeAndDrawnAtDeviceResolution()
{
    QFETCH(int, shortBy);
    dravik::browse::TBrowserGridModel grid;
    dravik::app::BrowserImagesView view(true);
    view.setModel(&grid);
    view.resize(500, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The loader makes thumbnails for the picture box in device pixels.
    QCOMPARE(view.ThumbWidth(), 2 * (view.CellWidth() - 8));
    QCOMPARE(view.ThumbHeight(), 2 * (view.CellHeight() - 8));
    // A landscape thumbnail reduced into that box, as the loader makes it.
    const auto picture = patterned(view.ThumbWidth() - shortBy, view.ThumbHeight() * 2 / 3);
    dravik::browse::TBrowserCell cell;
    cell.Caption = QStringLiteral("IMG_0001.CR2");
    cell.Picture = picture;
    grid.Append(cell);
    QApplication::processEvents();

    const QImage screen = onScreen(view.viewport());
    const QPoint at = findMarker(screen);
    QVERIFY(at.x() >= 0);
    QVERIFY(at.x() + picture->width() <= screen.width() && at.y() + picture->height() <= screen.height());
    QCOMPARE(mismatches(screen, at, *picture, 0, 0, QSize(picture->width(), picture->height())), 0);
}

void HiDpiTest::cursorsAndMarkersTakeTheirTwiceAsLargePictures()
{
    const struct {
        const char* picture;
        QCursor (*cursor)(qreal);
        QPoint hotSpot;
    } cases[] = {
        {"CUR_GRAB", &TImageZoomForm::GrabCursor, {16, 16}},
        {"CUR_EYEDROPPER", &TImageZoomForm::EyedropperCursor, {2, 29}},
    };
    for (const auto& c : cases) {
        for (const qreal dpr : {1.0, 2.0}) {
            const QString file = QString::fromLatin1(c.picture) + (dpr > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            const QImage shipped = QImage(dataImages() + file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!shipped.isNull(), qPrintable(file));
            const QCursor cursor = c.cursor(dpr);
            QCOMPARE(cursor.pixmap().devicePixelRatio(), dpr);
            QCOMPARE(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), shipped);
            QCOMPARE(cursor.hotSpot(), c.hotSpot);
        }
    }
    // The crop frame's handles: the 2x marker, taking the room of the 1x one.
    const dravik::app::TKdRubberbandLayer layer;
    const QImage one(dataImages() + QStringLiteral("Marker1.png"));
    QVERIFY(!one.isNull());
    QCOMPARE(layer.Marker().devicePixelRatio(), 2.0);
    QCOMPARE(layer.Marker().size(), one.size() * 2);
    QCOMPARE(layer.Marker().deviceIndependentSize(), QSizeF(one.size()));
}

void HiDpiTest::folderAndNoPhotoPicturesAreDrawnAtDeviceResolution()
{
    using dravik::browse::TBrowserCell;
    // Each picture and its twice as large version in colours of their own, found on the screen.
    const auto uniform = [](QSize size, QRgb colour) {
        auto b = std::make_shared<Bitmap32>(size.width(), size.height());
        b->fill(colour);
        return b;
    };
    const auto twice = [](QSize size, QRgb colour) {
        QImage image(size * 2, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QRgb folderOnce = 0xFF102030, folderTwice = 0xFF203040, upOnce = 0xFF304050, upTwice = 0xFF405060,
               noPhotoOnce = 0xFF506070, noPhotoTwice = 0xFF607080, thumbs = 0xFF70FF90,
               firstThumb = 0xFF90A0B0;
    dravik::app::TCellPictures pictures;
    pictures.Folder = uniform({188, 156}, folderOnce);
    pictures.FolderTwice = twice({188, 156}, folderTwice);
    pictures.FolderUp = uniform({188, 156}, upOnce);
    pictures.FolderUpTwice = twice({188, 156}, upTwice);
    pictures.NoPhoto = uniform({100, 75}, noPhotoOnce);
    pictures.NoPhotoTwice = twice({100, 75}, noPhotoTwice);
    // A folder as the loader gives it: the folder picture with thumbnails in its slots, the
    // first one of another colour.
    auto withThumbs = std::make_shared<Bitmap32>(*pictures.Folder);
    for (const auto& slot : dravik::browse::TThreadPreview::kFolderSlots)
        for (int y = slot[1]; y < slot[3]; ++y)
            for (int x = slot[0]; x < slot[2]; ++x)
                withThumbs->setPixel(x, y, thumbs);
    const int* first = dravik::browse::TThreadPreview::kFolderSlots[0];
    for (int y = first[1] + 10; y < first[3] - 10; ++y)
        for (int x = first[0] + 10; x < first[2] - 10; ++x)
            withThumbs->setPixel(x, y, firstThumb);

    dravik::browse::TBrowserGridModel grid;
    dravik::app::BrowserImagesView view(true);
    view.Delegate()->SetCellPictures(pictures);
    view.setModel(&grid);
    view.resize(640, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const std::pair<dravik::browse::TBrowserCellTag, dravik::browse::TCellPicture> cells[] = {
        {dravik::browse::ctParent, pictures.FolderUp},
        {dravik::browse::ctFolderPreviewed, withThumbs},
        {dravik::browse::ctNoPhoto, pictures.NoPhoto},
        {dravik::browse::ctFolder, pictures.Folder}};
    for (const auto& [tag, picture] : cells) {
        TBrowserCell cell;
        cell.Caption = QStringLiteral("cell");
        cell.Tag = tag;
        cell.Picture = picture;
        grid.Append(cell);
    }
    QApplication::processEvents();
    const QImage screen = onScreen(view.viewport());
    QHash<QRgb, int> count;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ++count[screen.pixel(x, y) | 0xFF000000u];
    for (const QRgb once : {folderOnce, upOnce, noPhotoOnce})
        QCOMPARE(count.value(once), 0);
    // The thumbnails stay.
    for (const QRgb shown : {folderTwice, upTwice, noPhotoTwice, thumbs, firstThumb})
        QVERIFY2(count.value(shown) > 1000, qPrintable(QString::number(shown, 16)));
}

void HiDpiTest::folderSlotThumbnailsAreComposedAtDeviceResolution()
{
    using namespace dravik::browse;
    // A folder holding one photograph whose thumbnail, at whatever size asked, is a checkerboard
    // of single pixels: only a thumbnail drawn one pixel per device pixel shows it on the screen.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile raw(dir.filePath(QStringLiteral("sub/IMG_0001.CR2")));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write("x");
    raw.close();
    const QRgb even = 0xFF20E040, odd = 0xFF4020E0;
    const ThumbnailReaderFactory checkers = [=] {
        return ThumbnailReader([=](Bitmap32& t, const QString&, int w, int h) {
            t.setSize(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    t.scanLine(y)[x] = (x + y) % 2 ? odd : even;
            return true;
        });
    };

    dravik::app::TCellPictures pictures;
    pictures.Folder = std::make_shared<const Bitmap32>(dravik::app::BitmapFromImage(dravik::app::DrawFolderPicture(false)));
    pictures.FolderTwice = dravik::app::DrawFolderPicture(false, 2);
    TBrowserGridModel grid;
    dravik::app::BrowserImagesView view(true);
    view.Delegate()->SetCellPictures(pictures);
    // A picture box of exactly the folder picture's size in widget pixels.
    view.SetCellSize(188 + 8, 156 + 8);
    view.setModel(&grid);
    view.resize(640, 220);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TThreadPreview loader(1, checkers);
    loader.SetFolderPictureTwice(std::make_shared<const Bitmap32>(dravik::app::BitmapFromImage(pictures.FolderTwice)));
    QStringList subfolders;
    loader.ShowFolder(dir.path(), &grid, &view, false, {}, pictures.Folder, pictures.Folder, subfolders);
    const auto folderCell = [&] {
        for (int i = 0; i < grid.Count(); ++i)
            if (grid.Cell(i).Caption == QStringLiteral("sub"))
                return i;
        return -1;
    };
    QVERIFY(folderCell() >= 0);
    QTRY_COMPARE(grid.Cell(folderCell()).Tag, ctFolderPreviewed);
    // Composed at the view's device pixels per widget pixel.
    QCOMPARE(grid.Cell(folderCell()).Picture->width(), 2 * 188);
    QCOMPARE(grid.Cell(folderCell()).Picture->height(), 2 * 156);
    QApplication::processEvents();

    // Side by side on the screen, as in the thumbnail: a slot of 158 x 116 device pixels holds
    // about 79 such pairs a row.
    const QImage screen = onScreen(view.viewport());
    int pairs = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x + 1 < screen.width(); ++x)
            pairs += (screen.pixel(x, y) | 0xFF000000u) == even && (screen.pixel(x + 1, y) | 0xFF000000u) == odd;
    QVERIFY2(pairs > 75 * 112, qPrintable(QString::number(pairs)));
}

int main(int argc, char** argv)
{
    // Before the application object: every screen then has two device pixels per widget pixel.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HiDpiTest.moc"
