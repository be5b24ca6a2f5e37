#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QImage>
#include <QStringList>
#include <QWidget>

#include "TPrintPreviewDialog.h"

class QComboBox;
class QPrinter;
class QPushButton;

namespace dravik::app {

// The print page: the edited photograph on the left (the main window moves the editor's view into
// PanelImgPrint while the page is shown), the printer choice and the print command on the right.
class TPrintPage : public QWidget {
    Q_OBJECT
public:
    // The full-size edited photograph to print; a null image when there is none.
    using ImageProvider = std::function<QImage()>;

    explicit TPrintPage(QWidget* parent = nullptr);
    ~TPrintPage() override;

    QWidget* PanelImgPrint() const { return FPanelImg; }
    // Where the film strip goes while the page is shown.
    QWidget* PanelPrintBottom() const { return FPanelBottom; }
    void setImageProvider(ImageProvider provider) { FImageProvider = std::move(provider); }
    // Nested dialogs (printer properties, the preview) run through this; tests answer them.
    void setDialogRunner(TPrintPreviewDialog::DialogRunner runner) { FRunDialog = std::move(runner); }

    // Fills CB_Printer with the system's printers in the system's order and selects the default one.
    void FillPrinters();
    bool HasPrinters() const;
    // The printer chosen in CB_Printer, with the settings changed in "Свойства" during this run.
    QPrinter* CurrentPrinter();

    // The message shown instead of entering the page when the system has no printer.
    static QString NoPrintersText();
    // True when the page may be entered; otherwise shows the message (caption "Печать") and says false.
    bool ConfirmCanEnter(QWidget* parent);

public slots:
    void CB_PrinterSelect();
    void ButtonPrinterPropertiesClick();
    void ButtonPrintClick();

private:
    QWidget* FPanelBottom = nullptr;
    QWidget* FPanelImg = nullptr;
    QComboBox* FPrinterBox = nullptr;
    QPushButton* FProperties = nullptr;
    QPushButton* FPrint = nullptr;
    ImageProvider FImageProvider;
    TPrintPreviewDialog::DialogRunner FRunDialog;
    std::map<QString, std::unique_ptr<QPrinter>> FPrinters;
};

} // namespace dravik::app
