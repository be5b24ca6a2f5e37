/*
 * Builds the print page: an expanding image panel with a strip place below it on the left, and a
 * fixed-width column with the printer list, properties and print buttons on the right. A QPrinter
 * is created on first use for each printer name and kept in FPrinters. Settings changed in the
 * page setup, here or in the preview, therefore stay with that printer for the run. Every nested
 * dialog goes through FRunDialog, which runs exec() by default. The print button takes the
 * photograph from the image provider and opens the preview on it.
 */
#include "TPrintPage.h"

#include "widgets/StripPlace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace dravik::app {

TPrintPage::TPrintPage(QWidget* parent)
    : QWidget(parent), FRunDialog([](QDialog& d) { return d.exec(); })
{
    setObjectName(QStringLiteral("PagePrint"));

    FPanelImg = new QWidget(this);
    FPanelImg->setObjectName(QStringLiteral("PanelImgPrint"));
    FPanelImg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* imgLayout = new QVBoxLayout(FPanelImg);
    imgLayout->setContentsMargins(0, 0, 0, 0);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("PanelPrintOptions"));
    side->setFixedWidth(260);
    auto* sideLayout = new QVBoxLayout(side);
    auto* label = new QLabel(QStringLiteral("Принтер:"), side);
    FPrinterBox = new QComboBox(side);
    FPrinterBox->setObjectName(QStringLiteral("CB_Printer"));
    label->setBuddy(FPrinterBox);
    FProperties = new QPushButton(QStringLiteral("Свойства"), side);
    FProperties->setObjectName(QStringLiteral("ButtonPrinterProperties"));
    FPrint = new QPushButton(QStringLiteral("ПЕЧАТЬ"), side);
    FPrint->setObjectName(QStringLiteral("ButtonPrint"));
    FPrint->setMinimumHeight(40);
    sideLayout->addWidget(label);
    sideLayout->addWidget(FPrinterBox);
    sideLayout->addWidget(FProperties);
    sideLayout->addStretch(1);
    sideLayout->addWidget(FPrint);

    QWidget* left = ColumnWithStripPlace(this, FPanelImg, QStringLiteral("PanelPrintBottom"), &FPanelBottom);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    layout->addWidget(side);

    connect(FPrinterBox, &QComboBox::currentIndexChanged, this, &TPrintPage::CB_PrinterSelect);
    connect(FProperties, &QPushButton::clicked, this, &TPrintPage::ButtonPrinterPropertiesClick);
    connect(FPrint, &QPushButton::clicked, this, &TPrintPage::ButtonPrintClick);
}

TPrintPage::~TPrintPage() = default;

void TPrintPage::FillPrinters()
{
    // The blocker stops clear() and setCurrentIndex() from calling CB_PrinterSelect for each
    // change; it is called once at the end instead.
    const QSignalBlocker blocker(FPrinterBox);
    FPrinterBox->clear();
    FPrinterBox->addItems(QPrinterInfo::availablePrinterNames());
    if (FPrinterBox->count() > 0) {
        const int def = FPrinterBox->findText(QPrinterInfo::defaultPrinterName());
        // When the default printer is not in the list (findText gives -1), the first printer is
        // selected.
        FPrinterBox->setCurrentIndex(def >= 0 ? def : 0);
    }
    CB_PrinterSelect();
}

bool TPrintPage::HasPrinters() const
{
    return FPrinterBox->count() > 0;
}

QString TPrintPage::NoPrintersText()
{
    return QStringLiteral("Принтеры не обнаружены.\r\n\r\nПожалуйста, убедитесь что ваш принтер присутствует в системе, и "
                          "перезапустите программу.");
}

bool TPrintPage::ConfirmCanEnter(QWidget* parent)
{
    if (HasPrinters())
        return true;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Печать"), NoPrintersText(), QMessageBox::Ok, parent);
    // Goes through FRunDialog so a test runner can answer the box; the page is refused either way.
    FRunDialog(box);
    return false;
}

void TPrintPage::CB_PrinterSelect()
{
    // The tooltip carries the full name of the selection, and is empty when the list is empty.
    FPrinterBox->setToolTip(FPrinterBox->currentText());
}

QPrinter* TPrintPage::CurrentPrinter()
{
    const QString name = FPrinterBox->currentText();
    // An empty name means no printer is listed.
    if (name.isEmpty())
        return nullptr;
    // operator[] inserts an empty entry on first use of a name. The printer is built once and
    // reused, so changes made in the setup dialog persist.
    auto& printer = FPrinters[name];
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        printer->setPrinterName(name);
    }
    return printer.get();
}

void TPrintPage::ButtonPrinterPropertiesClick()
{
    QPrinter* printer = CurrentPrinter();
    if (!printer)
        return;
    // The printer's own settings; what is changed here stays with this printer for the rest of the run.
    QPageSetupDialog dialog(printer, window());
    FRunDialog(dialog);
}

void TPrintPage::ButtonPrintClick()
{
    QPrinter* printer = CurrentPrinter();
    // Without a printer or an image provider, or when the provider gives a null image, the click
    // does nothing.
    if (!printer || !FImageProvider)
        return;
    QImage image = FImageProvider();
    if (image.isNull())
        return;
    // The preview works on its own copy of the photograph, freed when it closes.
    image.detach();
    // The preview gets a reference to this same QPrinter, so setup changes made inside it also
    // stay with the printer.
    TPrintPreviewDialog preview(*printer, std::move(image), window());
    // The preview's own printer-setup dialog then runs through the same runner.
    preview.setDialogRunner(FRunDialog);
    FRunDialog(preview);
}

} // namespace dravik::app
