/*
 * Shows a print preview of one photograph. On the left, a QPrintPreviewWidget repaints the page
 * through PrintPhoto with FImage and FOptions. On the right are the placement, margin and
 * parameter controls, zoom buttons, and setup, print and close buttons. FOptions is the single
 * state. Each control change reads every control into it, writes it back so suffixes and the
 * enabled state follow, and asks the preview to repaint. FUpdating marks that write-back, so the
 * signals the setters fire meanwhile are ignored. The printer is held by reference, so setup
 * changes outlive the dialog.
 */
#include "TPrintPreviewDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace dravik::app {

namespace {

// Lengths run from 0 to 1000 in the current unit, in steps of 0.5, with two decimals, so a
// negative length cannot be typed.
QDoubleSpinBox* lengthBox(const QString& name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(0.0, 1000.0);
    box->setSingleStep(0.5);
    return box;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With auto-default off, a button does not become the default when it gets focus, so Enter
    // presses only the print button marked as default below.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TPrintPreviewDialog::TPrintPreviewDialog(QPrinter& printer, QImage image, QWidget* parent)
    : QDialog(parent), FPrinter(printer), FImage(std::move(image)),
      FRunDialog([](QDialog& d) { return d.exec(); })
{
    setObjectName(QStringLiteral("FormPrintPreview"));
    setWindowTitle(QStringLiteral("Печать"));
    resize(1000, 700);

    FPreview = new QPrintPreviewWidget(&FPrinter, this);
    FPreview->setObjectName(QStringLiteral("PrintPreview"));
    // The preview asks for its page whenever it refreshes, for example after updatePreview. Each
    // time the page is painted afresh from the current FImage and FOptions.
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { PrintPhoto(*p, FImage, FOptions); });

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);

    auto* place = new QGroupBox(QStringLiteral("Размещение"), side);
    auto* placeForm = new QFormLayout(place);
    FPosition = new QComboBox(place);
    FPosition->setObjectName(QStringLiteral("CB_PrintPosition"));
    // The item order must match PrintPosition, because readControls and writeControls cast the
    // index to and from the enum directly.
    FPosition->addItems({QStringLiteral("Сверху слева"), QStringLiteral("Сверху по центру"), QStringLiteral("Сверху справа"),
                         QStringLiteral("Слева по центру"), QStringLiteral("По центру"), QStringLiteral("Справа по центру"),
                         QStringLiteral("Снизу слева"), QStringLiteral("Снизу по центру"), QStringLiteral("Снизу справа")});
    placeForm->addRow(QStringLiteral("Положение:"), FPosition);
    FSize = new QComboBox(place);
    FSize->setObjectName(QStringLiteral("CB_PrintSize"));
    // The order must match PrintSizeMode for the same reason.
    FSize->addItems({QStringLiteral("Как есть"), QStringLiteral("Уместить"), QStringLiteral("Растянуть"),
                     QStringLiteral("Заданный размер")});
    placeForm->addRow(QStringLiteral("Размер:"), FSize);
    FWidth = lengthBox(QStringLiteral("SpinEditPrintWidth"), place);
    FHeight = lengthBox(QStringLiteral("SpinEditPrintHeight"), place);
    placeForm->addRow(QStringLiteral("Ширина:"), FWidth);
    placeForm->addRow(QStringLiteral("Высота:"), FHeight);
    sideLayout->addWidget(place);

    auto* margins = new QGroupBox(QStringLiteral("Поля"), side);
    auto* marginForm = new QFormLayout(margins);
    const char* marginNames[4] = {"SpinEditMarginLeft", "SpinEditMarginTop", "SpinEditMarginRight", "SpinEditMarginBottom"};
    const QString marginCaptions[4] = {QStringLiteral("Слева:"), QStringLiteral("Сверху:"), QStringLiteral("Справа:"),
                                       QStringLiteral("Снизу:")};
    for (int i = 0; i < 4; ++i) {
        FMargins[i] = lengthBox(QString::fromLatin1(marginNames[i]), margins);
        marginForm->addRow(marginCaptions[i], FMargins[i]);
    }
    sideLayout->addWidget(margins);

    auto* other = new QGroupBox(QStringLiteral("Параметры"), side);
    auto* otherForm = new QFormLayout(other);
    FUnits = new QComboBox(other);
    FUnits->setObjectName(QStringLiteral("CB_PrintUnits"));
    // Index 0 is Inches and 1 is Centimetres, matching PrintUnit.
    FUnits->addItems({QStringLiteral("Дюймы"), QStringLiteral("Сантиметры")});
    otherForm->addRow(QStringLiteral("Единицы:"), FUnits);
    FGamma = new QDoubleSpinBox(other);
    FGamma->setObjectName(QStringLiteral("SpinEditPrintGamma"));
    // The lower bound keeps gamma positive, so GammaCorrected applies it whenever it differs from
    // 1.
    FGamma->setRange(0.1, 4.0);
    FGamma->setSingleStep(0.05);
    FGamma->setDecimals(2);
    otherForm->addRow(QStringLiteral("Гамма-коррекция:"), FGamma);
    sideLayout->addWidget(other);

    auto* zoom = new QHBoxLayout;
    auto* zoomIn = button(QStringLiteral("ButtonZoomIn"), QStringLiteral("+"), side);
    auto* zoomOut = button(QStringLiteral("ButtonZoomOut"), QStringLiteral("−"), side);
    auto* zoomFit = button(QStringLiteral("ButtonZoomFit"), QStringLiteral("Страница целиком"), side);
    zoomIn->setToolTip(QStringLiteral("Увеличить"));
    zoomOut->setToolTip(QStringLiteral("Уменьшить"));
    zoom->addWidget(zoomOut);
    zoom->addWidget(zoomIn);
    zoom->addWidget(zoomFit);
    sideLayout->addLayout(zoom);
    connect(zoomIn, &QPushButton::clicked, FPreview, [this] { FPreview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, FPreview, [this] { FPreview->zoomOut(); });
    connect(zoomFit, &QPushButton::clicked, FPreview, &QPrintPreviewWidget::fitInView);

    sideLayout->addStretch(1);
    auto* setup = button(QStringLiteral("ButtonPrinterSetup"), QStringLiteral("Настройка принтера..."), side);
    auto* printButton = button(QStringLiteral("ButtonDoPrint"), QStringLiteral("Печать"), side);
    auto* close = button(QStringLiteral("ButtonClosePreview"), QStringLiteral("Закрыть"), side);
    printButton->setDefault(true);
    sideLayout->addWidget(setup);
    sideLayout->addWidget(printButton);
    sideLayout->addWidget(close);
    connect(setup, &QPushButton::clicked, this, &TPrintPreviewDialog::printerSetup);
    connect(printButton, &QPushButton::clicked, this, &TPrintPreviewDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(FPreview, 1);
    layout->addWidget(side);

    // Filling the controls before the connections below means the initial values trigger no
    // repaint.
    writeControls();
    const auto changed = [this] {
        if (FUpdating)
            return;
        // Reading then writing back makes dependent state follow. Switching the size to Given, for
        // example, enables the width and height boxes.
        readControls();
        writeControls();
        FPreview->updatePreview();
    };
    connect(FPosition, &QComboBox::currentIndexChanged, this, changed);
    connect(FSize, &QComboBox::currentIndexChanged, this, changed);
    // A unit change must convert the stored lengths rather than take the numbers as they stand, so
    // it has its own handler.
    connect(FUnits, &QComboBox::currentIndexChanged, this, &TPrintPreviewDialog::unitChanged);
    for (QDoubleSpinBox* box : {FWidth, FHeight, FMargins[0], FMargins[1], FMargins[2], FMargins[3], FGamma})
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
}

void TPrintPreviewDialog::setOptions(const PrintLayoutOptions& options)
{
    FOptions = options;
    writeControls();
    FPreview->updatePreview();
}

void TPrintPreviewDialog::readControls()
{
    FOptions.position = PrintPosition(FPosition->currentIndex());
    FOptions.size = PrintSizeMode(FSize->currentIndex());
    FOptions.unit = PrintUnit(FUnits->currentIndex());
    FOptions.givenWidth = FWidth->value();
    FOptions.givenHeight = FHeight->value();
    FOptions.marginLeft = FMargins[0]->value();
    FOptions.marginTop = FMargins[1]->value();
    FOptions.marginRight = FMargins[2]->value();
    FOptions.marginBottom = FMargins[3]->value();
    FOptions.gamma = FGamma->value();
}

void TPrintPreviewDialog::writeControls()
{
    // While this is set, the changed and unitChanged handlers return at once. The setters below
    // therefore cannot re-enter them.
    FUpdating = true;
    FPosition->setCurrentIndex(int(FOptions.position));
    FSize->setCurrentIndex(int(FOptions.size));
    FUnits->setCurrentIndex(int(FOptions.unit));
    const QString suffix = FOptions.unit == PrintUnit::Inches ? QStringLiteral(" дюйм.") : QStringLiteral(" см");
    // The suffix goes only on the lengths; gamma has none.
    for (QDoubleSpinBox* box : {FWidth, FHeight, FMargins[0], FMargins[1], FMargins[2], FMargins[3]})
        box->setSuffix(suffix);
    FWidth->setValue(FOptions.givenWidth);
    FHeight->setValue(FOptions.givenHeight);
    // Width and height are editable only in the Given mode, the only mode that reads them.
    FWidth->setEnabled(FOptions.size == PrintSizeMode::Given);
    FHeight->setEnabled(FOptions.size == PrintSizeMode::Given);
    FMargins[0]->setValue(FOptions.marginLeft);
    FMargins[1]->setValue(FOptions.marginTop);
    FMargins[2]->setValue(FOptions.marginRight);
    FMargins[3]->setValue(FOptions.marginBottom);
    FGamma->setValue(FOptions.gamma);
    FUpdating = false;
}

// Lengths keep their size on paper when the unit changes.
void TPrintPreviewDialog::unitChanged()
{
    if (FUpdating)
        return;
    readControls();
    // readControls has already stored the new unit, so the old unit is the other of the two. Going
    // from centimetres to inches, k = (72/2.54)/72 = 1/2.54, so 2.54 cm becomes 1 in.
    const PrintUnit from = FOptions.unit == PrintUnit::Inches ? PrintUnit::Centimetres : PrintUnit::Inches;
    const double k = PointsPerUnit(from) / PointsPerUnit(FOptions.unit);
    // Gamma is not a length, so it is left unchanged.
    for (double* v : {&FOptions.givenWidth, &FOptions.givenHeight, &FOptions.marginLeft, &FOptions.marginTop,
                      &FOptions.marginRight, &FOptions.marginBottom})
        *v *= k;
    // The boxes keep two decimals, so the next readControls takes the rounded value of a converted
    // length.
    writeControls();
    FPreview->updatePreview();
}

void TPrintPreviewDialog::printerSetup()
{
    QPageSetupDialog dialog(&FPrinter, this);
    // Only an accepted setup repaints; a cancelled one leaves the preview as it is.
    if (FRunDialog(dialog) == QDialog::Accepted)
        FPreview->updatePreview();
}

bool TPrintPreviewDialog::print()
{
    // Prints with the same printer and options the preview shows. The dialog closes as accepted
    // only when printing succeeds, and stays open otherwise.
    const bool ok = PrintPhoto(FPrinter, FImage, FOptions);
    if (ok)
        accept();
    return ok;
}

} // namespace dravik::app
