#pragma once

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

class QPrinter;

namespace dravik::app {

// How the photograph is sized on the paper.
enum class PrintSizeMode {
    AsIs,     // at its own pixel size and the resolution below
    Fit,      // as large as the area allows, proportions kept ("Уместить")
    Stretch,  // the whole area, proportions given up ("Растянуть")
    Given,    // a width and height of the user's; a zero side follows the proportions
};

// Where the photograph sits inside the area when it does not fill it.
enum class PrintPosition { TopLeft, TopCenter, TopRight, CenterLeft, Center, CenterRight, BottomLeft, BottomCenter, BottomRight };

enum class PrintUnit { Inches, Centimetres };

// The choices of the print preview. Lengths are in `unit`; margins are measured from the paper's
// edge and never reach into the part of the paper that the printer cannot print on.
struct PrintLayoutOptions {
    PrintSizeMode size = PrintSizeMode::Fit;
    PrintPosition position = PrintPosition::Center;
    PrintUnit unit = PrintUnit::Centimetres;
    double givenWidth = 0.0;
    double givenHeight = 0.0;
    double marginLeft = 0.0;
    double marginTop = 0.0;
    double marginRight = 0.0;
    double marginBottom = 0.0;
    double gamma = 1.0;          // 1 leaves the pixels as they are
    double asIsPpi = 300.0;      // pixels per inch of "as it is"

    bool operator==(const PrintLayoutOptions&) const = default;
};

// Points (1/72 inch) per unit.
double PointsPerUnit(PrintUnit unit);

// The rectangle the photograph is drawn into, in points from the paper's top-left corner.
// `paper` is the whole sheet and `printable` the part the printer can reach, both in points.
// The result may reach outside the area (as it is, or a given size larger than the paper); the
// drawing is clipped to the area.
QRectF PhotoRectOnPage(QSizeF imagePixels, QRectF paper, QRectF printable, const PrintLayoutOptions& options);

// The part of the paper the printer can print on, in points from the paper's corner.
QRectF PrintableRect(const QPageLayout& layout);

// The area the photograph may occupy: the paper less the margins, inside the printable part.
QRectF PrintArea(QRectF paper, QRectF printable, const PrintLayoutOptions& options);

// The image with the gamma correction applied (a copy; the same image when gamma is 1).
QImage GammaCorrected(const QImage& image, double gamma);

// Paints one page with the photograph on it. The printer must be set up (name, paper, orientation);
// returns false when the painter could not begin on it.
bool PrintPhoto(QPrinter& printer, const QImage& image, const PrintLayoutOptions& options);

} // namespace dravik::app
