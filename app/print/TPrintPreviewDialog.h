#pragma once

#include <functional>

#include <QDialog>
#include <QImage>

#include "PrintLayout.h"

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QPrintPreviewWidget;

namespace dravik::app {

// The print preview "Печать": the page as it will come out of the printer, with the photograph's
// position, size, margins, units and gamma, zooming, the printer's set-up and the print command.
// A QDialog around QPrintPreviewWidget; it prints to the printer it was given.
class TPrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Runs a nested dialog (the printer set-up); tests replace it to answer without a user.
    using DialogRunner = std::function<int(QDialog&)>;

    TPrintPreviewDialog(QPrinter& printer, QImage image, QWidget* parent = nullptr);

    PrintLayoutOptions options() const { return FOptions; }
    void setOptions(const PrintLayoutOptions& options);
    void setDialogRunner(DialogRunner runner) { FRunDialog = std::move(runner); }
    QPrintPreviewWidget* preview() const { return FPreview; }

public slots:
    // Prints one page and closes the dialog; false when the printer refused the job.
    bool print();
    void printerSetup();

private:
    void readControls();
    void writeControls();
    void unitChanged();

    QPrinter& FPrinter;
    QImage FImage;
    PrintLayoutOptions FOptions;
    DialogRunner FRunDialog;
    bool FUpdating = false;

    QPrintPreviewWidget* FPreview = nullptr;
    QComboBox* FPosition = nullptr;
    QComboBox* FSize = nullptr;
    QComboBox* FUnits = nullptr;
    QDoubleSpinBox* FWidth = nullptr;
    QDoubleSpinBox* FHeight = nullptr;
    QDoubleSpinBox* FMargins[4] = {};
    QDoubleSpinBox* FGamma = nullptr;
};

} // namespace dravik::app
