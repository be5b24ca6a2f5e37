/*
 * Turns the writer's "description|pattern" filter string into Qt name filters and asks for a path
 * to save to. The path comes from the Answer hook when one is set, otherwise from a modal
 * QFileDialog in save mode. The start folder is joined to a relative proposed name before either
 * branch, so the hook receives the same name the dialog would.
 */
#include "QtSaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace dravik::app {

QStringList QtSaveFileDialog::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Reads the parts two by two; a trailing description without a pattern is dropped, so
    // "A|*.a|B" gives only "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return out;
}

QString QtSaveFileDialog::GetSaveFileName(const QString& title, const QString& filter, const QString& defaultSuffix,
                                          const QString& proposedName)
{
    const QStringList filters = NameFilters(filter);
    QString initialName = proposedName;
    if (!FStartFolder.isEmpty() && !initialName.isEmpty() && QFileInfo(initialName).isRelative())
        initialName = QDir(FStartFolder).filePath(initialName);
    if (Answer)
        return Answer(title, filters, defaultSuffix, initialName);
    QFileDialog dialog(FParent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!FStartFolder.isEmpty())
        dialog.setDirectory(FStartFolder);
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    // A cancel, or an accept with no file selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace dravik::app
