#pragma once

#include <functional>

#include "output/ISaveFileDialog.h"

class QWidget;

namespace dravik::app {

// The writer's save dialog on a Qt file dialog: the "description|pattern" pairs become name
// filters, and the dialog asks before replacing a file.
class QtSaveFileDialog : public output::ISaveFileDialog {
public:
    explicit QtSaveFileDialog(QWidget* parent) : FParent(parent) {}
    QString GetSaveFileName(const QString& title, const QString& filter, const QString& defaultSuffix,
                            const QString& initialName) override;

    // The folder the dialog opens in (empty: the dialog's own choice); a proposed name without a
    // folder is put there.
    void SetStartFolder(const QString& folder) { FStartFolder = folder; }
    const QString& StartFolder() const { return FStartFolder; }

    // "JPEG Bitmap (JPG)|*.jpg|..." as Qt name filters.
    static QStringList NameFilters(const QString& filter);

    // Tests answer the dialog with this instead (arguments as GetSaveFileName's, filters converted).
    std::function<QString(const QString& title, const QStringList& filters, const QString& suffix,
                          const QString& initialName)>
        Answer;

private:
    QWidget* FParent;
    QString FStartFolder;
};

} // namespace dravik::app
