/*
 * Works out where a photograph lands on a printed page, then paints it there. PrintableRect finds
 * the part of the paper the printer reaches. PrintArea cuts the user's margins from the paper and
 * keeps what lies inside that part. PhotoRectOnPage sizes the photograph and places it within the
 * area. PrintPhoto clips to the area and draws a gamma-corrected copy. All geometry is in points
 * from the paper's top-left corner; only PrintPhoto converts to printer dots.
 */
#include "PrintLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPrinter>

namespace dravik::app {

double PointsPerUnit(PrintUnit unit)
{
    return unit == PrintUnit::Inches ? 72.0 : 72.0 / 2.54;
}

QRectF PrintableRect(const QPageLayout& layout)
{
    // The paper less the printer's own unprintable border, whatever margins the layout carries.
    const QRectF paper = layout.fullRectPoints();
    const QMarginsF m = QPageLayout(layout.pageSize(), layout.orientation(), layout.minimumMargins(), QPageLayout::Point)
                            .marginsPoints();
    return paper.marginsRemoved(m);
}

QRectF PrintArea(QRectF paper, QRectF printable, const PrintLayoutOptions& o)
{
    const double k = PointsPerUnit(o.unit);
    // Negative, NaN or infinite margins count as zero.
    const auto nonNegative = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    QRectF area = paper.adjusted(nonNegative(o.marginLeft) * k, nonNegative(o.marginTop) * k,
                                 -nonNegative(o.marginRight) * k, -nonNegative(o.marginBottom) * k);
    area = area.intersected(printable);
    // An area that misses the printable part comes back as an empty rectangle at the printable
    // part's centre, which PhotoRectOnPage treats as nothing to draw.
    return area.isValid() ? area : QRectF(printable.center(), QSizeF(0, 0));
}

QRectF PhotoRectOnPage(QSizeF image, QRectF paper, QRectF printable, const PrintLayoutOptions& o)
{
    const QRectF area = PrintArea(paper, printable, o);
    // With no pixels or no area, an empty rectangle is returned and PrintPhoto draws nothing.
    if (image.width() <= 0 || image.height() <= 0 || area.isEmpty())
        return {};
    const double aspect = image.width() / image.height();
    QSizeF size;
    switch (o.size) {
    case PrintSizeMode::AsIs: {
        // Pixels divided by ppi give inches, and times 72 give points: 3000 px at 300 ppi is 10
        // in, or 720 pt. A ppi that is not positive falls back to 300.
        const double ppi = o.asIsPpi > 0 ? o.asIsPpi : 300.0;
        size = QSizeF(image.width() * 72.0 / ppi, image.height() * 72.0 / ppi);
        break;
    }
    case PrintSizeMode::Fit:
        // Keeps proportions: a 4000×3000 image in a 500×500 area becomes 500×375.
        size = image.scaled(area.size(), Qt::KeepAspectRatio);
        break;
    case PrintSizeMode::Stretch:
        size = area.size();
        break;
    case PrintSizeMode::Given: {
        const double k = PointsPerUnit(o.unit);
        double w = std::isfinite(o.givenWidth) ? std::max(0.0, o.givenWidth) * k : 0.0;
        double h = std::isfinite(o.givenHeight) ? std::max(0.0, o.givenHeight) * k : 0.0;
        if (w <= 0 && h <= 0) { // nothing given: as large as fits
            size = image.scaled(area.size(), Qt::KeepAspectRatio);
            break;
        }
        // With one side given, the other follows the aspect. A width of 10 cm (≈283.5 pt) on a 4:3
        // image gives a height of ≈212.6 pt.
        if (w <= 0)
            w = h * aspect;
        if (h <= 0)
            h = w / aspect;
        size = QSizeF(w, h);
        break;
    }
    }
    // Positions run 0..8 in reading order, so BottomRight (8) is column 2, row 2. Column/2 of the
    // free space puts the photo flush left, centred or flush right. A photo larger than the area
    // gets negative free space and overhangs accordingly.
    const int column = int(o.position) % 3, row = int(o.position) / 3;
    const double x = area.left() + (area.width() - size.width()) * column / 2.0;
    const double y = area.top() + (area.height() - size.height()) * row / 2.0;
    return QRectF(QPointF(x, y), size);
}

QImage GammaCorrected(const QImage& image, double gamma)
{
    // A gamma that is not positive (including NaN), a gamma within 1e-9 of 1, or a null image
    // returns the image itself.
    if (!(gamma > 0) || std::abs(gamma - 1.0) < 1e-9 || image.isNull())
        return image;
    std::array<uchar, 256> lut{};
    // Each level becomes 255·(v/255)^(1/gamma). With gamma 2, level 64 maps to round(255·0.501) =
    // 128, so gamma above 1 brightens the midtones.
    for (int v = 0; v < 256; ++v)
        lut[size_t(v)] = uchar(std::clamp(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)), 0L, 255L));
    // The loop reads and writes 32-bit QRgb words, and qRgb writes an opaque alpha.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgb(lut[size_t(qRed(c))], lut[size_t(qGreen(c))], lut[size_t(qBlue(c))]);
        }
    }
    return out;
}

bool PrintPhoto(QPrinter& printer, const QImage& image, const PrintLayoutOptions& options)
{
    // Full-page coordinates: the painter's origin is the paper's corner, whatever the printer's margins.
    printer.setFullPage(true);
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRectPoints();
    const QRectF printable = PrintableRect(layout);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Page geometry is in points; multiplying by dots per inch / 72 maps it to printer dots. At
    // 600 dpi, the factor is 8.33.
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    // Clips an AsIs or Given photo that is larger than the area at the margins.
    painter.setClipRect(PrintArea(paper, printable, options));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = PhotoRectOnPage(image.size(), paper, printable, options);
    if (!target.isEmpty())
        painter.drawImage(target, GammaCorrected(image, options.gamma));
    // A failing end() also reports false.
    return painter.end();
}

} // namespace dravik::app
